// ThemeAssets::drawWorkAreaBackground, the textured panel behind every work area.
// Scaling the texture over a large panel costs far more than a repaint may (a
// full-window panel took about 27 ms), so the finished inside of each panel is
// kept per size and look, and a paint only copies it into the rounded shape.
#include "ui/theme/ThemeAssets.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace cvt::tunewright::ThemeAssets
{
namespace
{
const juce::Colour panelBase { 0xff04050a };
const juce::Colour panelOverlay { 0xff04060d };

struct InteriorKey
{
    const juce::ImagePixelData* texture;
    int width, height;
    float textureOpacity, overlayAlpha;

    bool operator== (const InteriorKey&) const = default;
};

// The inside of a panel of the given pixel size: base, texture scaled to cover
// (cropping what overflows) at its opacity, then the overlay.
juce::Image renderInterior (const juce::Image& texture, const InteriorKey& key)
{
    juce::Image interior (juce::Image::RGB, key.width, key.height, false);
    juce::Graphics g (interior);
    g.fillAll (panelBase);
    if (texture.isValid())
    {
        g.setOpacity (key.textureOpacity);
        g.drawImage (texture, interior.getBounds().toFloat(), juce::RectanglePlacement::fillDestination);
        g.setOpacity (1.0f);
    }
    g.fillAll (panelOverlay.withAlpha (key.overlayAlpha));
    return interior;
}

// Least-recently-used interiors within a pixel budget: the editor's dozen panels
// at a couple of brightness values fit; dragging the brightness slider churns
// only the oldest entries.
class InteriorCache
{
public:
    juce::Image get (const juce::Image& texture, const InteriorKey& key)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++clock;
        for (auto& entry : entries)
        {
            if (entry.key == key)
            {
                entry.lastUse = clock;
                return entry.interior;
            }
        }
        // The entry holds the texture so that its pixel data (the key) cannot be
        // freed and its address reused by another image while the entry lives.
        entries.push_back ({ key, texture, renderInterior (texture, key), clock });
        evictBeyondBudget();
        return entries.back().interior;
    }

private:
    static constexpr std::int64_t pixelBudget = 6'000'000;

    struct Entry
    {
        InteriorKey key;
        juce::Image texture;
        juce::Image interior;
        std::uint64_t lastUse;
    };

    void evictBeyondBudget()
    {
        auto total = [this]
        {
            std::int64_t sum = 0;
            for (const auto& e : entries)
                sum += (std::int64_t) e.key.width * e.key.height;
            return sum;
        };
        while (entries.size() > 1 && total() > pixelBudget)
        {
            auto oldest = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->lastUse < oldest->lastUse)
                    oldest = it;
            entries.erase (oldest);
        }
    }

    std::mutex mutex;
    std::vector<Entry> entries;
    std::uint64_t clock = 0;
};

InteriorCache& interiorCache()
{
    static InteriorCache cache;
    return cache;
}
} // namespace

float textureOpacity (float imageOpacity, float brightness)
{
    return juce::jlimit (0.15f, 0.92f, imageOpacity * juce::jlimit (0.35f, 1.0f, brightness));
}

void drawWorkAreaBackground (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                             const ThemePalette& palette, float imageOpacity, float overlayAlpha)
{
    // Checked here too so that an empty area never makes the texture.
    if (! (area.getWidth() > 0.0f && area.getHeight() > 0.0f))
        return;
    drawWorkAreaBackgroundWith (getMainBackgroundImage(), g, area, cornerRadius, palette, imageOpacity, overlayAlpha);
}

void drawWorkAreaBackgroundWith (const juce::Image& texture, juce::Graphics& g, juce::Rectangle<float> area,
                                 float cornerRadius, const ThemePalette& palette, float imageOpacity,
                                 float overlayAlpha)
{
    if (! (area.getWidth() > 0.0f && area.getHeight() > 0.0f))
        return;

    juce::Path shape;
    shape.addRoundedRectangle (area, juce::jmax (0.0f, cornerRadius));

    // Whole pixels, so that the texture's edge never leaves a half-covered seam.
    const auto snapped = area.getSmallestIntegerContainer();
    // Rendered at the screen's pixel density, then drawn back at 1:1 device pixels.
    const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const InteriorKey key { texture.getPixelData().get(),
                            juce::jmax (1, juce::roundToInt ((float) snapped.getWidth() * scale)),
                            juce::jmax (1, juce::roundToInt ((float) snapped.getHeight() * scale)),
                            textureOpacity (imageOpacity, palette.brightness),
                            juce::jlimit (0.15f, 0.85f, overlayAlpha) };
    const auto interior = interiorCache().get (texture, key);

    const auto placement = juce::AffineTransform::scale ((float) snapped.getWidth() / (float) key.width,
                                                         (float) snapped.getHeight() / (float) key.height)
                               .translated ((float) snapped.getX(), (float) snapped.getY());
    {
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (shape);
        g.drawImageTransformed (interior, placement);
    }

    g.setColour (palette.primaryAccent().withAlpha (0.55f));
    g.strokePath (shape, juce::PathStrokeType (1.1f));
}

} // namespace cvt::tunewright::ThemeAssets
