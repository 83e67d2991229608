#pragma once

namespace lanternox::gfxcrunch {

// The state of one converter run; the dialog shows an image for each.
enum class GfxcrunchStatus { RUNNING, ERROR, SUCCESS };

// The image of a status, a file of the data folder's images.
inline const char* status_image(GfxcrunchStatus status) {
    switch (status) {
        case GfxcrunchStatus::ERROR:
            return "tuvrin_sad.png";
        case GfxcrunchStatus::SUCCESS:
            return "tuvrin_happy.png";
        case GfxcrunchStatus::RUNNING:
            break;
    }
    return "tuvrin_neutral.png";
}

}  // namespace lanternox::gfxcrunch
