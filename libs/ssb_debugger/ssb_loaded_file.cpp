/*
 * Holds one loaded script along with its path, its manager and its project file manager. to_string
 * describes it, and clone makes a copy whose script model can change without touching the
 * original's.
 */
#include "ssb_debugger/ssb_loaded_file.h"

#include "lanternox_files/ssb/ssb.h"

namespace ssb_debugger {

SsbLoadedFile::SsbLoadedFile(std::string filename_, std::shared_ptr<lanternox_files::Ssb> ssb_model_,
                             std::weak_ptr<SsbFileManager> file_manager_,
                             lanternox_files::ProjectFileManager project_fm_)
    : filename(std::move(filename_)),
      ssb_model(std::move(ssb_model_)),
      file_manager(std::move(file_manager_)),
      project_fm(std::move(project_fm_)) {}

SsbLoadedFile::~SsbLoadedFile() = default;

std::string SsbLoadedFile::to_string() const {
    return "SsbLoadedFile<" + filename + ", " + (ssb_model ? ssb_model->to_string() : std::string("no script")) + ">";
}

std::unique_ptr<lanternox_files::Model> SsbLoadedFile::clone() const {
    auto copy = std::make_unique<SsbLoadedFile>(*this);
    // The member-wise copy shares the same Ssb through the shared_ptr, so the model is copied
    // again here to give the clone its own. The weak manager pointer and the project file manager
    // stay as copied.
    if (ssb_model) copy->ssb_model = std::make_shared<lanternox_files::Ssb>(*ssb_model);
    return copy;
}

}  // namespace ssb_debugger
