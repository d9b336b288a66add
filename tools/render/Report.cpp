/*
 * Turns rendered preset results into a report: a Markdown file, a CSV with one row per preset and
 * signal, and one bar-chart PNG per category. A single table of measures drives the summary's
 * worst-five rows and the plot columns. Each entry holds how to read a preset's value and each
 * signal's value, the plot scale and acceptable band, a badness used for sorting, and whether a
 * rule applies to it. summaryMarkdown and drawCategory only read the PresetResult aggregates and
 * the failures that checkRequirements has already filled, so results must be checked before
 * writeReport is called.
 */
#include "RenderTool.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace dravmok::render
{
namespace
{
// Formats with a fixed number of decimals (one by default), so every table cell and plot label
// uses the same precision.
juce::String fmt (double v, int decimals = 1) { return juce::String (v, decimals); }

// Prefixes '>' when any signal was still ringing at the end of the render, so the number is not
// read as a complete decay time.
juce::String decayText (const PresetResult& r)
{
    return r.anyRinging() ? ">" + fmt (r.maxDecaySeconds()) : fmt (r.maxDecaySeconds());
}

// Shows '-' when no engine is tempo-locked, so that the default 0 cents is not mistaken for a
// measured perfect lock.
juce::String tempoText (const PresetResult& r)
{
    return r.lockedEngines > 0 ? fmt (r.worstTempoCents) : juce::String ("-");
}

// One measure of the table and the plots: its value per preset, per signal, and its scale.
struct Measure
{
    const char* title;
    const char* unit;
    // Preset-level value shown as the bar and used in the tables; perSignal gives the five dots
    // drawn around it.
    std::function<double (const PresetResult&)> value;
    std::function<double (const SignalResult&)> perSignal; // may be empty
    // Plot scale: values are clamped to [lo, hi] before they are drawn, so a value outside it sits
    // at the column edge while its text still shows the true number.
    double lo, hi;
    double bandLo, bandHi; // the acceptable band drawn behind the bar
    std::function<double (const PresetResult&)> badness; // sorts the "worst five"
    std::function<bool (const PresetResult&)> ruled;      // a rule holds this measure for the preset
};

// The order here sets the order of the PNG columns and of the worst-five rows. Correlation's
// badness is the negated minimum, so the lowest correlation sorts first. Decay adds 100 s for a
// ringing preset, so it ranks above any preset whose tail ended within 100 s. Peak always counts
// as ruled and Correlation never does, so Correlation bars are never red. Low end has no
// per-signal value because the preset value is energy-weighted over all signals.
std::vector<Measure> measures()
{
    return {
        { "Loudness vs dry", "LU", [] (const PresetResult& r) { return r.meanDeltaLu(); },
          [] (const SignalResult& s) { return s.deltaLu; }, -8, 8, -2, 2,
          [] (const PresetResult& r) { return std::abs (r.meanDeltaLu()); }, levelRuleApplies },
        { "Peak", "dBFS", [] (const PresetResult& r) { return r.maxPeakDb(); },
          [] (const SignalResult& s) { return s.peakDb; }, -24, 3, -24, 0,
          [] (const PresetResult& r) { return r.maxPeakDb(); }, [] (const PresetResult&) { return true; } },
        { "Mono-sum loss", "dB", [] (const PresetResult& r) { return r.maxMonoLossDb(); },
          [] (const SignalResult& s) { return s.monoLossDb; }, -1, 7, -1, 1,
          [] (const PresetResult& r) { return r.maxMonoLossDb(); }, monoRuleApplies },
        { "Correlation L/R", "", [] (const PresetResult& r) { return r.minCorrelation(); },
          [] (const SignalResult& s) { return s.correlation; }, -1, 1, 0, 1,
          [] (const PresetResult& r) { return -r.minCorrelation(); }, [] (const PresetResult&) { return false; } },
        { "Low end <120 Hz vs dry", "dB", [] (const PresetResult& r) { return r.lowDeltaDb(); }, {}, -8, 8, -1, 1,
          [] (const PresetResult& r) { return std::abs (r.lowDeltaDb()); }, lowEndRuleApplies },
        { "Decay to -60 dB", "s", [] (const PresetResult& r) { return r.maxDecaySeconds(); },
          [] (const SignalResult& s) { return s.decaySeconds; }, 0, 12, 0, 10,
          [] (const PresetResult& r) { return r.maxDecaySeconds() + (r.anyRinging() ? 100.0 : 0.0); }, decayRuleApplies },
    };
}

// Chooses the format by title prefix: Decay goes through decayText to get the '>' marker, and
// Correlation gets two decimals. Renaming a title changes how it is formatted.
juce::String measureText (const Measure& m, const PresetResult& r)
{
    if (juce::String (m.title).startsWith ("Decay"))
        return decayText (r);
    return fmt (m.value (r), juce::String (m.title).startsWith ("Corr") ? 2 : 1);
}

// Draws one PNG for a category: a title and legend, one header per measure, then one row per
// preset containing, per measure, the shaded band, a bar, the five signal dots and the value as
// text.
void drawCategory (const juce::String& category, const std::vector<const PresetResult*>& rows, const juce::File& file)
{
    const auto all = measures();
    // With six measures the image is 230 + 6 × 190 + 12 = 1382 px wide. Ten rows give a height of
    // 78 + 340 + 40 = 458 px.
    const int nameWidth = 230, columnWidth = 190, rowHeight = 34, top = 78, margin = 12;
    const int width = nameWidth + (int) all.size() * columnWidth + margin;
    const int height = top + (int) rows.size() * rowHeight + 40;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff16181c));

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    // The title states the preset count, the fixed five signals and the render tempo.
    g.drawText (category + "  (" + juce::String ((int) rows.size()) + " presets, 5 signals, " + juce::String (renderBpm, 0)
                    + " BPM)",
                margin, 6, width - 2 * margin, 26, juce::Justification::centredLeft);
    g.setFont (juce::Font (12.0f));
    g.setColour (juce::Colour (0xffa0a4ac));
    g.drawText ("bar = preset value (green in the band, red when it breaks a rule that holds for the preset, blue when out "
                "of the band where no rule holds), dots = the five signals, shaded = band, * = fixed values",
                margin, 30, width - 2 * margin, 16, juce::Justification::centredLeft);

    // Column headers, with the scale's lo and hi printed at the bottom of each column.
    for (size_t m = 0; m < all.size(); ++m)
    {
        const auto& measure = all[m];
        const int x0 = nameWidth + (int) m * columnWidth;
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (juce::String (measure.title) + (juce::String (measure.unit).isEmpty() ? "" : " (" + juce::String (measure.unit) + ")"),
                    x0, 50, columnWidth - 8, 16, juce::Justification::centredLeft);
        g.setFont (juce::Font (10.0f));
        g.setColour (juce::Colour (0xff80848c));
        g.drawText (fmt (measure.lo, 0), x0, height - 34, 40, 14, juce::Justification::centredLeft);
        g.drawText (fmt (measure.hi, 0), x0 + columnWidth - 56, height - 34, 40, 14, juce::Justification::centredRight);
    }

    for (size_t row = 0; row < rows.size(); ++row)
    {
        const auto& r = *rows[row];
        const int y = top + (int) row * rowHeight;
        // Shades every other row to make long tables easier to read.
        if (row % 2 == 0)
        {
            g.setColour (juce::Colour (0xff1e2127));
            g.fillRect (0, y, width, rowHeight);
        }
        // The preset name takes the failure colour when checkRequirements recorded any failure.
        // Fixed presets get " *", as the legend explains.
        g.setColour (r.failures.isEmpty() ? juce::Colours::white : juce::Colour (0xffff7a6e));
        g.setFont (juce::Font (14.0f));
        g.drawText (r.name + (isFixedPreset (r.path) ? " *" : ""), margin, y, nameWidth - margin - 4, rowHeight,
                    juce::Justification::centredLeft, true);

        for (size_t m = 0; m < all.size(); ++m)
        {
            const auto& measure = all[m];
            const float x0 = (float) (nameWidth + (int) m * columnWidth);
            // The bar area leaves 50 px of the column for the value text drawn at x0 + w + 4.
            const float w = (float) columnWidth - 50.0f;
            // Maps a value linearly onto the bar area after clamping. Example: loudness with scale
            // -8..8 and v = 2 gives x0 + 10/16 × 140 = x0 + 87.5.
            auto toX = [&] (double v) {
                return x0 + (float) ((juce::jlimit (measure.lo, measure.hi, v) - measure.lo) / (measure.hi - measure.lo)) * w;
            };
            const float yy = (float) y + 6.0f, hh = (float) rowHeight - 12.0f;
            g.setColour (juce::Colour (0xff2a3a30));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (toX (measure.bandLo), yy, toX (measure.bandHi), yy + hh));
            const double v = measure.value (r);
            // The 1e-9 slack keeps values lying exactly on a band edge inside the band. A ringing
            // preset counts as outside on Decay whatever its number.
            const bool outside = v < measure.bandLo - 1e-9 || v > measure.bandHi + 1e-9
                                 || (juce::String (measure.title).startsWith ("Decay") && r.anyRinging());
            // Red only where a rule holds; out of the band but free (a wide or long preset) is blue.
            const bool bad = outside && measure.ruled (r);
            // Peaks grow from the bottom of the scale; the others from 0.
            const bool isPeak = juce::String (measure.title) == "Peak";
            // Peak values are mostly negative dBFS, so a bar from 0 would grow leftwards; they
            // start at the scale's bottom (-24) instead. Other bars start at 0, clamped into the
            // scale.
            const double zero = isPeak ? measure.lo : juce::jlimit (measure.lo, measure.hi, 0.0);
            g.setColour (bad ? juce::Colour (0xffe0584c) : (outside ? juce::Colour (0xff5b8fd6) : juce::Colour (0xff5cc08a)));
            const float a = toX (zero), b = toX (v);
            // The extra pixel keeps a zero-length bar visible as a 1 px mark.
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (juce::jmin (a, b), yy + hh * 0.3f, juce::jmax (a, b) + 1.0f,
                                                                   yy + hh * 0.7f));
            g.setColour (juce::Colour (0xff80848c));
            g.drawVerticalLine ((int) toX (zero), yy, yy + hh);
            // Measures without a per-signal value (Low end) draw no dots.
            if (measure.perSignal)
                for (const auto& s : r.signals)
                {
                    g.setColour (juce::Colour (0xd0e8e8f0));
                    g.fillEllipse (toX (measure.perSignal (s)) - 2.5f, yy + hh * 0.5f - 2.5f, 5.0f, 5.0f);
                }
            g.setColour (bad ? juce::Colour (0xffff9a90) : juce::Colour (0xffd0d4dc));
            g.setFont (juce::Font (12.0f));
            g.drawText (measureText (measure, r), (int) (x0 + w + 4), y, 44, rowHeight, juce::Justification::centredLeft);
        }
    }

    // juce::FileOutputStream appends to an existing file, so the old PNG is deleted first. If
    // opening fails, nothing is written and no error is reported.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
    {
        juce::PNGImageFormat png;
        png.writeImageToStream (image, out);
    }
}
} // namespace

// Counts the presets breaking a rule and builds the worst-five table, two extra rows (mono loss
// among presets the mono rule covers, tempo error among locked presets) and a list of the
// failures.
juce::String summaryMarkdown (const std::vector<PresetResult>& results)
{
    juce::String text;
    int failing = 0;
    for (const auto& r : results)
        failing += r.failures.isEmpty() ? 0 : 1;
    text << "Presets rendered: " << (int) results.size() << ", breaking a rule: " << failing << "\n\n";

    text << "### Worst five on each measure\n\n| measure | 1 | 2 | 3 | 4 | 5 |\n|---|---|---|---|---|---|\n";
    for (const auto& m : measures())
    {
        std::vector<const PresetResult*> sorted;
        for (const auto& r : results)
            sorted.push_back (&r);
        // Sorts pointers by descending badness. stable_sort keeps the results' order among equal
        // values, so the table stays the same from run to run.
        std::stable_sort (sorted.begin(), sorted.end(),
                          [&] (const PresetResult* a, const PresetResult* b) { return m.badness (*a) > m.badness (*b); });
        text << "| " << m.title << (juce::String (m.unit).isEmpty() ? "" : " (" + juce::String (m.unit) + ")");
        // With fewer than five presets the row has fewer cells than the header.
        for (size_t k = 0; k < juce::jmin ((size_t) 5, sorted.size()); ++k)
            text << " | " << sorted[k]->path << " " << measureText (m, *sorted[k]);
        text << " |\n";
    }
    // Mono loss among the presets that promise mono compatibility, and the tempo check.
    {
        std::vector<const PresetResult*> mono;
        for (const auto& r : results)
            if (monoRuleApplies (r))
                mono.push_back (&r);
        // Only presets for which monoRuleApplies are ranked here, so wide presets that make no
        // mono promise do not crowd this row.
        std::stable_sort (mono.begin(), mono.end(),
                          [] (const PresetResult* a, const PresetResult* b) { return a->maxMonoLossDb() > b->maxMonoLossDb(); });
        text << "| Mono-sum loss, mono-safe presets (dB)";
        for (size_t k = 0; k < juce::jmin ((size_t) 5, mono.size()); ++k)
            text << " | " << mono[k]->path << " " << fmt (mono[k]->maxMonoLossDb());
        text << " |\n";

        std::vector<const PresetResult*> tempo;
        for (const auto& r : results)
            if (r.lockedEngines > 0)
                tempo.push_back (&r);
        // Ranks by size of the error but prints the signed cents, so the direction of the drift
        // stays visible.
        std::stable_sort (tempo.begin(), tempo.end(), [] (const PresetResult* a, const PresetResult* b) {
            return std::abs (a->worstTempoCents) > std::abs (b->worstTempoCents);
        });
        text << "| Tempo-locked LFO vs division (cents)";
        for (size_t k = 0; k < juce::jmin ((size_t) 5, tempo.size()); ++k)
            text << " | " << tempo[k]->path << " " << fmt (tempo[k]->worstTempoCents);
        text << " |\n";
    }

    // The failure list appears only when at least one preset broke a rule.
    if (failing > 0)
    {
        text << "\n### Presets breaking a rule\n\n";
        for (const auto& r : results)
            if (! r.failures.isEmpty())
                text << "- " << r.path << (isFixedPreset (r.path) ? " (fixed values)" : "") << ": "
                     << r.failures.joinIntoString ("; ") << "\n";
    }
    return text;
}

// Returns false when the folder cannot be created. Otherwise it writes the Markdown and CSV and
// returns whether both text files were written. The PNG results do not affect the return value.
bool writeReport (const std::vector<PresetResult>& results, const juce::File& folder, const RenderSettings& settings)
{
    // juce::Result's operator! is true on failure. A folder that already exists counts as success.
    if (! folder.createDirectory())
        return false;

    juce::String md;
    // The header restates the render settings (signal length, rate, tempo, seed, maximum tail) so
    // the report can be reproduced from it.
    md << "# Factory preset render report\n\n"
       << "Each preset renders five reference signals (pluck, pad, drums, bass, voice; " << fmt (settings.signalSeconds, 0)
       << " s each at " << fmt (renderRate / 1000.0, 0) << " kHz, -18 LUFS, " << fmt (renderBpm, 0)
       << " BPM with the transport playing, seed " << juce::String (settings.seed) << ").\n\n"
       << "- Loudness: integrated K-weighted loudness (400 ms blocks, 75 % overlap, gates -70 LUFS and -10 LU) "
          "of the output while the input plays, minus that of the dry input; the mean of the five signals.\n"
       << "- Peak: highest output sample, tail included. Ceiling " << fmt (20.0 * std::log10 (0.998848677), 2)
       << " dBFS with the limiter on.\n"
       << "- Mono-sum loss: loudness of (L+R)/2 on both speakers against the loudness of L and R; worst signal.\n"
       << "- Correlation: Pearson correlation of L and R; lowest signal.\n"
       << "- Low end: energy below 120 Hz (4th-order Butterworth) of the output, tail included, against the dry "
          "input, summed over the five signals.\n"
       << "- Decay: time after the input stops until the output's last 50 ms window above (playing level - 60 dB); "
          "'>' = still ringing when the render stopped (" << fmt (settings.maxTailSeconds, 0) << " s).\n"
       << "- Tempo: LFO rate of each tempo-locked engine against its division at " << fmt (renderBpm, 0) << " BPM.\n"
       << "- '*' marks the presets whose values are fixed.\n\n"
       << "## Summary\n\n" << summaryMarkdown (results) << "\n## All presets\n\n"
       << "| preset | loudness LU | worst signal LU | peak dBFS | mono loss dB | corr | low end dB | decay s | tempo cents "
          "| limiter | rules broken |\n|---|---|---|---|---|---|---|---|---|---|---|\n";
    // One row per preset. The limiter mode is clamped to 0..2 before indexing the three names, so
    // an out-of-range mode prints as Off or Aggro.
    for (const auto& r : results)
        md << "| " << r.path << (isFixedPreset (r.path) ? " *" : "") << " | " << fmt (r.meanDeltaLu()) << " | "
           << fmt (r.worstDeltaLu()) << " | " << fmt (r.maxPeakDb()) << " | " << fmt (r.maxMonoLossDb()) << " | "
           << fmt (r.minCorrelation(), 2) << " | " << fmt (r.lowDeltaDb()) << " | " << decayText (r) << " | "
           << tempoText (r) << " | " << juce::StringArray ({ "Off", "Safe", "Aggro" })[juce::jlimit (0, 2, r.limiterMode)]
           << " | " << r.failures.joinIntoString ("; ") << " |\n";
    md << "\nPlots: one PNG per category in this folder.\n";
    bool ok = folder.getChildFile ("report.md").replaceWithText (md, false, false, "\n");

    // The CSV has one row per preset and signal, so the aggregates in the Markdown can be checked
    // against the raw per-signal values.
    juce::String csv ("preset,signal,dry_lufs,wet_lufs,delta_lu,peak_dbfs,mono_loss_db,dry_mono_loss_db,correlation,"
                      "low_delta_db,decay_s,still_ringing,finite,above_ceiling,active_ns_per_sample,tail_ns_per_sample\n");
    for (const auto& r : results)
        for (int s = 0; s < numSignals; ++s)
        {
            const auto& x = r.signals[s];
            // Per-signal low-end change in dB. Example: wet energy twice the dry energy gives
            // 3.01. When either energy is zero it writes 0 to avoid taking the log of zero.
            const double low = x.dryLowEnergy > 0 && x.wetLowEnergy > 0 ? 10.0 * std::log10 (x.wetLowEnergy / x.dryLowEnergy) : 0.0;
            // Only the path is quoted, because it is the only free-text field.
            csv << "\"" << r.path << "\"," << signalName ((SignalKind) s) << "," << fmt (x.dryLufs, 2) << "," << fmt (x.wetLufs, 2)
                << "," << fmt (x.deltaLu, 2) << "," << fmt (x.peakDb, 2) << "," << fmt (x.monoLossDb, 2) << ","
                << fmt (x.dryMonoLossDb, 2) << "," << fmt (x.correlation, 3) << "," << fmt (low, 2) << ","
                << fmt (x.decaySeconds, 2) << "," << (x.stillRinging ? 1 : 0) << "," << (x.finite ? 1 : 0) << ","
                << (x.aboveCeiling ? 1 : 0) << "," << fmt (x.activeNsPerSample, 0) << "," << fmt (x.tailNsPerSample, 0) << "\n";
        }
    // The write is called before "&& ok", so the CSV is written even when report.md failed.
    ok = folder.getChildFile ("report.csv").replaceWithText (csv, false, false, "\n") && ok;

    // The map groups the presets, and order keeps the categories in first-seen order; the map
    // alone would sort them alphabetically.
    std::map<juce::String, std::vector<const PresetResult*>> byCategory;
    std::vector<juce::String> order;
    for (const auto& r : results)
    {
        if (byCategory.find (r.category) == byCategory.end())
            order.push_back (r.category);
        byCategory[r.category].push_back (&r);
    }
    for (const auto& category : order)
    {
        // Builds a file-name-friendly name: "A & B" becomes "A_and_B.png", and path separators and
        // colons are removed.
        auto fileName = category.replace (" & ", " and ").replaceCharacters (" ", "_").removeCharacters ("/\\:") + ".png";
        drawCategory (category, byCategory[category], folder.getChildFile (fileName));
    }
    return ok;
}
} // namespace dravmok::render
