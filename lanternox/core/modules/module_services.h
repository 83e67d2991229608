#pragma once

namespace lanternox {

// Services of editor modules that the main window offers in its menus and assistant. The main
// window asks the loaded modules for these interfaces rather than for module classes, so a module
// a plugin puts in place of a built-in one can provide them too: a module that provides one of
// these derives from it as well as from AbstractModule.

// Stamps the "created with" logo into the title screen's map background.
class CreatedWithLogoProvider {
public:
    virtual ~CreatedWithLogoProvider() = default;
    // Reports its own success or failure to the user.
    virtual void add_created_with_logo() = 0;
};

// Opens the browser of the online sprite repository.
class SpritecollabBrowserProvider {
public:
    virtual ~SpritecollabBrowserProvider() = default;
    virtual void show_spritecollab_browser() = 0;
};

}  // namespace lanternox
