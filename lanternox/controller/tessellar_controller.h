#pragma once

#include <glibmm/refptr.h>

namespace Gtk {
class Builder;
class Window;
}  // namespace Gtk

namespace lanternox {

// The tile-quantizer dialog of the main builder file.
class TessellarController {
public:
    TessellarController(Gtk::Window& window, const Glib::RefPtr<Gtk::Builder>& builder);
    ~TessellarController();
    TessellarController(const TessellarController&) = delete;
    TessellarController& operator=(const TessellarController&) = delete;

    // Runs the dialog with `num_pals` in its palette field; `num_colors` is passed on unused.
    void run(int num_pals = 16, int num_colors = 16);
};

}  // namespace lanternox
