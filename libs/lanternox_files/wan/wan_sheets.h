#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>

#include "lanternox_files/static_data/pmd2_sprite.h"

namespace lanternox_files {

// Sprite sheets of a whole character sprite, in a folder or a zip archive (members at its root):
//
//   AnimData.xml        the shadow size and every animation group with its steps
//   <Name>-Anim.png     one RGBA sheet per animation group that has steps
//
// A sheet holds one row per animation of the group (the directions, in order) and one column per
// step; every cell is FrameWidth x FrameHeight pixels, with the sprite's origin at
// (FrameWidth / 2, FrameHeight / 2) of the cell. Pixels with alpha below 128 are transparent.
//
//   <AnimData>
//     <ShadowSize>1</ShadowSize>
//     <Anims>
//       <Anim>
//         <Name>Walk</Name> <Index>0</Index>
//         <FrameWidth>48</FrameWidth> <FrameHeight>40</FrameHeight>
//         <Directions>
//           <Direction>
//             <Step Duration="8" X="0" Y="0" ShadowX="0" ShadowY="1"/> ...
//           </Direction> ...
//         </Directions>
//       </Anim>
//       <Anim> <Name>Strike</Name> <CopyOf>Walk</CopyOf> </Anim>
//     </Anims>
//   </AnimData>
//
// Index is the animation index (0 to 255), the group's place in the sprite; an animation without
// Index is not read (the export writes further names of one index that way, as copies). A later
// animation with the same Index replaces an earlier one.

// What AnimData.xml says besides the sheets: the shadow size and the names by animation index.
struct AnimData {
    int shadow_size = 0;
    std::map<uint16_t, Pmd2Index> indices;
};

// Reads the shadow size and the animation names of AnimData.xml text: the root's child ShadowSize
// as an integer (missing or not an integer fails), and for each child of Anims its Name and, where
// it has one, its Index. Throws FormatError naming AnimData.xml.
AnimData read_anim_data(std::span<const uint8_t> xml);
// The same from the AnimData.xml of a sheet folder or a sheet archive.
AnimData read_anim_data_of_folder(const std::filesystem::path& folder);
AnimData read_anim_data_of_zip(const std::filesystem::path& file);

}  // namespace lanternox_files
