#include "lanternox/controller/tessellar_controller.h"

namespace lanternox {

// The dialog joins the main builder file here.
TessellarController::TessellarController(Gtk::Window&, const Glib::RefPtr<Gtk::Builder>&) {}
TessellarController::~TessellarController() = default;
void TessellarController::run(int, int) {}

}  // namespace lanternox
