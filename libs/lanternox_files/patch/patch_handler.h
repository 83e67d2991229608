#pragma once

#include <string>
#include <vector>

#include "lanternox_files/patch/patch_category.h"
#include "lanternox_files/patch/patch_definition.h"

namespace lanternox_files {

// A patch that needs other patches applied first.
class DependantPatch {
public:
    virtual ~DependantPatch() = default;
    // The names of the patches it needs, in the order they are applied.
    virtual std::vector<std::string> depends_on() const = 0;
};

// One patch the engine knows, as editors list it.
class PatchHandler {
public:
    virtual ~PatchHandler() = default;
    virtual const std::string& name() const = 0;
    virtual const std::string& author() const = 0;
    virtual const std::string& description() const = 0;
    virtual PatchCategory category() const = 0;
};

// A patch of assembly hunks and marker words, built in or read from a package.
class AsmPatchHandler : public PatchHandler, public DependantPatch {
public:
    AsmPatchHandler(PatchDefinition patch_definition, bool is_builtin)
        : definition_(std::move(patch_definition)), builtin(is_builtin) {}

    const std::string& name() const override { return definition_.name; }
    const std::string& author() const override { return definition_.author; }
    const std::string& description() const override { return definition_.description; }
    PatchCategory category() const override { return definition_.category; }
    std::vector<std::string> depends_on() const override { return definition_.depends_on; }

    bool is_builtin() const { return builtin; }
    const PatchDefinition& definition() const { return definition_; }

private:
    PatchDefinition definition_;
    bool builtin;
};

}  // namespace lanternox_files
