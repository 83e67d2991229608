/*
 * Defines the two shared handler instances, one per icon model type, each named after its kind.
 */
#include "lanternox_files/dungeon_bin/img_icons_handler.h"

namespace lanternox_files::FileType {

const ImgIconsHandler<ImgTrp> IMG_TRP("IMG_TRP");
const ImgIconsHandler<ImgItm> IMG_ITM("IMG_ITM");

}  // namespace lanternox_files::FileType
