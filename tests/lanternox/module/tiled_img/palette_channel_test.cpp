#include "lanternox/module/tiled_img/widget/palette_editor_dialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>

namespace {

using lanternox::tiled_img::palette_channel_value;

TEST(PaletteChannelValue, TruncatesTowardsZero) {
    struct Case {
        double channel;
        uint8_t value;
    };
    const Case cases[] = {{0.5, 127}, {0.25, 63}, {1.0, 255}, {0.0, 0}, {0.999, 254}, {1.5, 255}, {-0.2, 0}};
    for (const Case& c : cases) EXPECT_EQ(palette_channel_value(c.channel), c.value) << c.channel;
}

// The colour editor hands a colour back through HSV. Every colour that goes through that round
// trip unchanged keeps its values; without removing the floating error, many came back one lower.
TEST(PaletteChannelValue, ColoursSurviveTheColourEditorsHsvRoundTrip) {
    int drifted = 0;
    int truncation_drifts = 0;  // colours plain truncation would change
    for (int r = 0; r < 256; r += 3) {
        for (int g = 0; g < 256; g += 5) {
            for (int b = 0; b < 256; b += 7) {
                double h = 0;
                double s = 0;
                double v = 0;
                gtk_rgb_to_hsv(r / 255.0, g / 255.0, b / 255.0, &h, &s, &v);
                double red = 0;
                double green = 0;
                double blue = 0;
                gtk_hsv_to_rgb(h, s, v, &red, &green, &blue);
                if (static_cast<int>(red * 255) != r || static_cast<int>(green * 255) != g ||
                    static_cast<int>(blue * 255) != b) {
                    ++truncation_drifts;
                }
                if (palette_channel_value(red) != r || palette_channel_value(green) != g ||
                    palette_channel_value(blue) != b) {
                    ++drifted;
                    ADD_FAILURE() << r << ", " << g << ", " << b << " came back as " << int{palette_channel_value(red)}
                                  << ", " << int{palette_channel_value(green)} << ", "
                                  << int{palette_channel_value(blue)};
                    if (drifted > 5) return;
                }
            }
        }
    }
    // The round trip does lose precision, so the colours above were at risk.
    EXPECT_GT(truncation_drifts, 0);
}

}  // namespace
