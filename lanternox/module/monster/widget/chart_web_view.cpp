/*
 * Chooses how the stats chart's web view is made: a factory installed through
 * set_chart_web_view_factory when one is set, else the WebKit view when the build has the engine,
 * else an error. The WebKit view holds its own reference to the raw widget and tracks the last
 * load's completion through the "load-changed" signal. Each load or reload clears that flag, and
 * the signal sets it again.
 */
#include "lanternox/module/monster/widget/chart_web_view.h"

#include <gtkmm/widget.h>

#include <utility>

#include "lanternox_files/core/errors.h"

#ifdef LANTERNOX_HAS_WEBKIT
#include <webkit2/webkit2.h>
#endif

namespace lanternox::monster {

namespace {

#ifdef LANTERNOX_HAS_WEBKIT
class WebKitChartView : public ChartWebView {
public:
    WebKitChartView() {
        raw = webkit_web_view_new();
        if (raw == nullptr) throw lanternox_files::Error("the web view could not be created");
        // The sunk reference belongs to this object and is dropped in the destructor, so the
        // widget stays valid whether or not a container holds it.
        g_object_ref_sink(raw);
        view = Glib::wrap(raw);
        g_signal_connect(raw, "load-changed", G_CALLBACK(&WebKitChartView::on_load_changed), this);
    }
    ~WebKitChartView() override {
        // The handlers are disconnected before the reference is dropped, because the widget can
        // outlive this object inside its container and would otherwise call back into freed
        // memory.
        g_signal_handlers_disconnect_by_data(raw, this);
        g_object_unref(raw);
    }
    Gtk::Widget& widget() override { return *view; }
    void load_uri(const std::string& uri) override {
        finished = false;
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view->gobj()), uri.c_str());
    }
    void reload() override {
        finished = false;
        webkit_web_view_reload(WEBKIT_WEB_VIEW(view->gobj()));
    }
    bool load_finished() const override { return finished; }

private:
    // Runs for every load stage, but only the finished stage sets the flag.
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        if (event == WEBKIT_LOAD_FINISHED) static_cast<WebKitChartView*>(self)->finished = true;
    }

    GtkWidget* raw = nullptr;
    Gtk::Widget* view = nullptr;
    bool finished = false;
};
#endif

std::unique_ptr<ChartWebView> default_factory() {
#ifdef LANTERNOX_HAS_WEBKIT
    return std::make_unique<WebKitChartView>();
#else
    throw lanternox_files::Error("this build has no web view");
#endif
}

ChartWebViewFactory& installed_factory() {
    // Empty until a factory is installed, which makes make_chart_web_view use default_factory.
    static ChartWebViewFactory factory;
    return factory;
}

}  // namespace

void set_chart_web_view_factory(ChartWebViewFactory factory) {
    // An empty function (nullptr) brings back the default.
    installed_factory() = std::move(factory);
}

std::unique_ptr<ChartWebView> make_chart_web_view() {
    if (installed_factory()) return installed_factory()();
    return default_factory();
}

bool chart_web_view_built_in() {
#ifdef LANTERNOX_HAS_WEBKIT
    return true;
#else
    return false;
#endif
}

}  // namespace lanternox::monster
