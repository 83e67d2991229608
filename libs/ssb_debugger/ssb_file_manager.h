#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace lanternox_files {
class Ssb;
}

namespace ssb_debugger {

class AbstractDebuggerControlContext;
class SsbLoadedFile;

// The debugger's way to its scripts: loads and saves them through the host's context, which keeps
// one loaded file per ROM path.
class SsbFileManager : public std::enable_shared_from_this<SsbFileManager> {
public:
    explicit SsbFileManager(AbstractDebuggerControlContext& context);

    // The loaded script at the ROM path (one object per path), now managed by this manager.
    std::shared_ptr<SsbLoadedFile> get(const std::string& filename);
    // Stores the model as the script at the path and writes the ROM file.
    void save(const std::string& filename, std::shared_ptr<lanternox_files::Ssb> ssb_model);

    // A fingerprint of a script's raw bytes (SHA-256, hexadecimal): equal bytes, equal hash.
    static std::string hash(std::span<const uint8_t> data);

private:
    AbstractDebuggerControlContext& context;
};

}  // namespace ssb_debugger
