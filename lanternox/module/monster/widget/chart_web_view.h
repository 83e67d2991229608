#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Widget;
}

namespace lanternox::monster {

// The web view the stats chart is shown in. Main thread only.
class ChartWebView {
public:
    virtual ~ChartWebView() = default;
    // The view's widget; owned by this object until packed into a container.
    virtual Gtk::Widget& widget() = 0;
    virtual void load_uri(const std::string& uri) = 0;
    virtual void reload() = 0;
    // True once the last load or reload finished.
    virtual bool load_finished() const = 0;
};

// Makes a web view, or throws (lanternox_files::Error) when none can be made: this build has no
// web engine, or the engine failed to start.
using ChartWebViewFactory = std::function<std::unique_ptr<ChartWebView>()>;

// The factory of new level-up pages: the web engine of the build by default. Tests install one
// that throws, to run the image path in a build with a web engine; nullptr restores the default.
void set_chart_web_view_factory(ChartWebViewFactory factory);
std::unique_ptr<ChartWebView> make_chart_web_view();
// Whether this build was made with a web engine.
bool chart_web_view_built_in();

}  // namespace lanternox::monster
