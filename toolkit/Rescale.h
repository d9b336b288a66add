#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Interface rescaling. The host is handed an outer editor that owns a Surface, which owns the
// product editor, scales it with a transform to one of four sizes, offers the sizes in a small
// menu behind a corner button, remembers the chosen size per user and keeps asking the host until
// the window really has that size. Message thread only.
namespace qorRescale
{
// The sizes in percent of the product editor's own size, always walked in this order.
inline constexpr std::array<int, 4> sizeTable { 75, 100, 150, 200 };
bool isTableSize (int percent) noexcept;

// <application-data>/qorNIX/<settingsName>.settings; an empty File when the application-data
// folder is unknown.
juce::File getSettingsFile (const juce::String& settingsName);

// The size stored under "percent", or 100 when the file is missing, unreadable, oversized,
// malformed or holds a size outside the table.
int readSavedPercent (const juce::File& settingsFile);

// Stores "percent" (keeping any other keys) through a temporary file that replaces the target.
bool writeSavedPercent (const juce::File& settingsFile, int percent);

// Tests stand in for the screen: while one lives, the fit rule measures against this user area
// (as if a display held the window) instead of asking the desktop.
class ScopedUserAreaOverride
{
public:
    explicit ScopedUserAreaOverride (juce::Rectangle<int> userArea);
    ~ScopedUserAreaOverride();

    ScopedUserAreaOverride (const ScopedUserAreaOverride&) = delete;
    ScopedUserAreaOverride& operator= (const ScopedUserAreaOverride&) = delete;

private:
    std::optional<juce::Rectangle<int>> previous;
};

//==============================================================================
class Surface : public juce::Component,
                public juce::Timer,
                private juce::ComponentListener
{
public:
    Surface (std::unique_ptr<juce::Component> content, const juce::String& productName, const juce::Font& rowFont,
             std::function<void (int width, int height)> onSizeRequest);
    ~Surface() override;

    // Asks for a size: the largest table size not above `percent` (100 when not a table size)
    // that fits the screen, else 75. With `save`, the size is stored once the window has it.
    void applyPercent (int percent, bool save);

    bool percentFitsScreen (int percent) const;

    // The table size the window has now, or 0.
    int getCurrentPercent() const;

    void showMenu();
    void hideMenu();
    void closeMenuNow();
    void startMenuFade (float targetAlpha);
    void positionMenuBox();

    class MenuBox;
    MenuBox* getMenuBox() const;
    class Menu;
    Menu* getMenu() const noexcept { return menu.get(); }

    void resized() override;

    // Public so tests can tick without waiting.
    void timerCallback() override;

    juce::PropertiesFile::Options getSettingsOptions() const;

    int getSavedPercent() const noexcept { return savedPercent; }
    int getPendingPercent() const noexcept { return pendingPercent; }
    int getKnownPercent() const noexcept { return currentPercent; } // last confirmed size, or 0
    int getMenuState() const noexcept { return menuState; }
    juce::Component* getContent() const noexcept { return content.get(); }
    class ResizeButton;
    ResizeButton& getResizeButton() noexcept { return resizeButton; }

    //==========================================================================
    class MenuLook : public juce::LookAndFeel_V4
    {
    public:
        void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
        int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
    };

    class Row : public juce::Button, public juce::Timer
    {
    public:
        Row (int percent, const juce::Font& font);

        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

        int percent;
        bool selected = false;
        bool isFirst = false;
        bool isLast = false;
        juce::Font font;
        float hover = 0.0f;

        // Public so tests can tick without waiting.
        void timerCallback() override;

    private:
        void animateHoverTo (float target);

        float hoverFrom = 0.0f;
        float hoverTo = 0.0f;
        juce::uint32 hoverStartMs = 0;
    };

    class Menu : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
        std::vector<std::unique_ptr<Row>> rows;
    };

    class MenuBox : public juce::CallOutBox
    {
    public:
        MenuBox (Surface& owner, juce::Component& menu, juce::Rectangle<int> area, juce::Component* parent);

        void inputAttemptWhenModal() override;
        bool keyPressed (const juce::KeyPress&) override;

    private:
        Surface* surface;
    };

    class ResizeButton : public juce::Button, public juce::Timer
    {
    public:
        ResizeButton();

        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void buttonStateChanged() override;

        void setHeld (bool shouldBeHeld);
        bool isHeld() const noexcept { return held; }
        void startHoverAnimation();
        void updateHoverAmount();
        float getHover() const noexcept { return hover; }

        // Public so tests can tick without waiting.
        void timerCallback() override;

        static juce::Path makeIcon();

    private:
        juce::Path icon;
        bool held = false;
        float hover = 0.0f;
        float hoverFrom = 0.0f;
        float hoverTo = 0.0f;
        double hoverStartMs = 0.0;
    };

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void onResizeButtonClicked();
    static void onSizeRowClicked (juce::WeakReference<Surface> surface, int percent);
    void hideMenuAsync();
    juce::File getSettingsFileForThis() const;
    juce::ComponentPeer* findWindowPeer() const;

    MenuLook look;
    std::unique_ptr<juce::Component> content;
    juce::String settingsName;
    juce::Font rowFont;
    std::function<void (int, int)> onSizeRequest;
    ResizeButton resizeButton;
    int menuState = 0;
    float fadeStartAlpha = 0.0f;
    float fadeTargetAlpha = 0.0f;
    double fadeStartMs = 0.0;
    std::unique_ptr<Menu> menu;
    std::unique_ptr<MenuBox> menuBox;
    juce::Component::SafePointer<MenuBox> menuBoxRef;
    int savedPercent = 100;
    int currentPercent = 0;
    int pendingPercent = 0;
    int contentWidth = 0;
    int contentHeight = 0;
    bool saveWhenConfirmed = false;
    bool confirmedOnce = false;
    bool shrunkForScreen = false;
    juce::uint32 requestTimeMs = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Surface)
    JUCE_DECLARE_NON_COPYABLE (Surface)
};

//==============================================================================
// What the host holds: it owns the Surface and takes the size the Surface asks for.
class Editor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    Editor (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor> content,
            const juce::String& productName, const juce::Font& rowFont);
    ~Editor() override;

    void resized() override;

    // Public so tests can tick without waiting.
    void timerCallback() override;

    void setControlHighlight (juce::AudioProcessorEditor::ParameterControlHighlightInfo) override;
    int getControlParameterIndex (juce::Component&) override;
    bool supportsHostMIDIControllerPresence (bool hostMIDIControllerIsAvailable) override;
    // A key nothing in the window used goes on to the host's window.
    bool keyPressed (const juce::KeyPress& key) override;
    // On the desktop: from here on typed keys can be told from keys a program sends.
    void parentHierarchyChanged() override;

    Surface& getSurface() noexcept { return surface; }

private:
    Surface surface;

    JUCE_DECLARE_NON_COPYABLE (Editor)
};

//==============================================================================
// Paints a two-pixel seam over the joint of up to three pairs of buttons that sit side by side.
// It lies behind them in the same parent, at the parent's origin, and never takes clicks.
class JoinedUnderlay : public juce::Component
{
public:
    using Pair = std::pair<juce::Component*, juce::Component*>;

    void setPairs (Pair first, Pair second, Pair third, juce::Colour seamColour);
    void paint (juce::Graphics&) override;

private:
    std::array<Pair, 3> pairs {};
    juce::Colour seam;
};
} // namespace qorRescale
