#pragma once

#include <memory>
#include <string>

#include "lanternox_files/core/model.h"
#include "lanternox_files/core/project_file_manager.h"

namespace lanternox_files {
class Ssb;
}

namespace ssb_debugger {

class SsbFileManager;

// What the debugger knows of a script's source form.
struct RoscState {
    // SsbFileManager::hash of the bytes the script was read from.
    std::string ssb_hash;
};

// A compiled script as the debugger holds it. The host keeps one per ROM path in its file cache,
// so this is a game-file model; its bytes are those of the script model.
class SsbLoadedFile : public lanternox_files::Model {
public:
    SsbLoadedFile(std::string filename, std::shared_ptr<lanternox_files::Ssb> ssb_model,
                  std::weak_ptr<SsbFileManager> file_manager, lanternox_files::ProjectFileManager project_fm);
    ~SsbLoadedFile() override;

    std::string to_string() const override;
    std::unique_ptr<lanternox_files::Model> clone() const override;

    // The script's ROM path ("SCRIPT/<map>/<file>.ssb").
    std::string filename;
    std::shared_ptr<lanternox_files::Ssb> ssb_model;
    // The debugger's manager that loaded it last; empty until a debugger asks for it, and
    // expired once that debugger closed.
    std::weak_ptr<SsbFileManager> file_manager;
    lanternox_files::ProjectFileManager project_fm;
    RoscState rosc;
};

}  // namespace ssb_debugger
