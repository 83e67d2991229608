#pragma once

#include <filesystem>

namespace lanternox {

// The application folder: where lanternox.glade and lanternox.css lie. An installed program keeps
// them beside its executable; a program run from its build tree uses the source tree's folder.
std::filesystem::path application_dir();

// Whether this run is an installed program (its application files beside the executable) rather
// than a build run from the source tree.
bool runs_installed();

// The data folder (templates, icons, images, translations): `data` beside the executable of an
// installed program, else `data` in the source tree's application folder. Built on each call;
// whether it exists is not checked.
std::filesystem::path data_dir();

// The folder of the compiled translations (<dir>/<language>/LC_MESSAGES/lanternox.mo), as an
// absolute path: `locale` in the data folder when it is there (an installed program), else the
// build tree's copy, which the build compiles from the sources' .po files.
std::filesystem::path translations_dir();

}  // namespace lanternox
