/*
 * Shows a plug-in editor's content scaled to a percentage from sizeTable, asks the host for the
 * new window size through onSizeRequest, and saves a size to a per-product XML settings file only
 * after the timer has seen the window take it. A small resize button opens a fading call-out menu
 * of the sizes that fit the screen; menuState tracks it as 0 closed, 1 fading in, 2 shown or 3
 * fading out. The timer ticks every 200 ms and every 16 ms during fades. Editor owns the Surface,
 * sizes itself to its requests and passes host calls on to the content editor. JoinedUnderlay
 * paints seams where paired components touch.
 */
#include "toolkit/Rescale.h"

#include "core/PlatformPaths.h"
#include "core/PresetManager.h"
#include "core/SafeText.h"
#include "toolkit/Platform.h"
#include "toolkit/UiClock.h"

#include <cmath>

namespace qorRescale
{
namespace
{
using qorNIX::ui::UiClock;

// The slow tick polls the window size and the menu's modal state; 16 ms fade ticks give about
// sixty frames a second for the 250 ms fades.
constexpr int slowTickMs = 200;
constexpr int fadeTickMs = 16;
constexpr double fadeMs = 250.0;
// How long a size request may stay unconfirmed before the Surface stops waiting and asks again for
// the size the window actually has.
constexpr juce::uint32 giveUpAfterMs = 1500;

// A settings file this large is not ours; it is not read at all.
constexpr juce::int64 maxSettingsBytes = 64 * 1024;

// Each menu row is 80 by 32; the menu adds 4 px above and below, so five sizes make a menu 32 * 5
// + 8 = 168 tall.
constexpr int rowWidth = 80;
constexpr int rowHeight = 32;

// A function-local static, so every Surface in the process shares one override;
// ScopedUserAreaOverride sets it and percentFitsScreen reads it in place of the display's user
// area.
std::optional<juce::Rectangle<int>>& userAreaOverride()
{
    static std::optional<juce::Rectangle<int>> area;
    return area;
}

// Per-user XML properties options in a "qorNIX" folder that delay saving by three seconds; the
// file name comes from the settingsName.
juce::PropertiesFile::Options makeSettingsOptions (const juce::String& settingsName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = settingsName;
    options.filenameSuffix = "settings";
    options.folderName = "qorNIX";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

// The settings document, read through the checked XML reader: the framework's own parser (which
// its properties files use) never returns from some damaged files, expands DOCTYPE entities and
// follows external ones. Null when the file is missing, oversized or not a properties document.
std::unique_ptr<juce::XmlElement> readSettingsDocument (const juce::File& file)
{
    // A default File means getSettingsFile found no application data folder, so there is nothing
    // to read.
    if (file == juce::File())
        return {};

    // Anything that fails to parse, exceeds the size cap or has another root tag yields null, and
    // callers treat that as no saved settings.
    auto document = dravmok::parseXmlFile (file, maxSettingsBytes);
    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return {};
    return document;
}
} // namespace

// A linear scan, so any percent outside the table, including 0 and negative values, is false.
bool isTableSize (int percent) noexcept
{
    for (auto size : sizeTable)
        if (size == percent)
            return true;
    return false;
}

// The path is <application data>/qorNIX/<settingsName>.settings; an empty File means no folder, so
// reading gives 100 and writing gives false.
juce::File getSettingsFile (const juce::String& settingsName)
{
    const auto appData = dravmok::platform::getApplicationDataFolder();
    if (appData == juce::File())
        return {};

    return appData.getChildFile ("qorNIX").getChildFile (settingsName + ".settings");
}

// Falls back to 100 for a missing or damaged file, a missing key, bad text or a value outside the
// table.
int readSavedPercent (const juce::File& settingsFile)
{
    const auto document = readSettingsDocument (settingsFile);
    if (document == nullptr)
        return 100;

    // As the framework's properties reader does, a later entry of the same key wins.
    juce::String text;
    for (auto* value : document->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "percent")
            text = value->getStringAttribute ("val").trim();

    // Plain digits only: "150px" or "1.5e2" is not a size someone chose.
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return 100;

    const auto percent = text.getIntValue();
    return isTableSize (percent) ? percent : 100;
}

bool writeSavedPercent (const juce::File& settingsFile, int percent)
{
    // A directory at the path would make the temporary-file write fail, so it is refused up front.
    if (settingsFile == juce::File() || settingsFile.isDirectory())
        return false;

    // Keep whatever else a sound file holds, in the framework's properties format; a damaged
    // file is replaced by one that holds the size alone.
    juce::XmlElement properties ("PROPERTIES");
    // Every entry except "percent" is copied, so the written file holds exactly one percent entry,
    // placed last.
    if (const auto existing = readSettingsDocument (settingsFile))
        for (auto* value : existing->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") != "percent")
                properties.addChildElement (new juce::XmlElement (*value));

    auto* entry = properties.createNewChildElement ("VALUE");
    entry->setAttribute ("name", "percent");
    entry->setAttribute ("val", percent);

    // The whole document is written as one UTF-8 buffer through a temporary file.
    const auto text = properties.toString();
    // A settings file that is a link (as dotfile managers keep them) stays one.
    return dravmok::writeFileViaTemporaryFile (settingsFile, text.toRawUTF8(), text.getNumBytesAsUTF8(),
                                               dravmok::AtLink::writeThrough);
}

// Keeps the previous override and restores it in the destructor, so nested scopes unwind to the
// outer area and not to none.
ScopedUserAreaOverride::ScopedUserAreaOverride (juce::Rectangle<int> userArea)
    : previous (userAreaOverride())
{
    userAreaOverride() = userArea;
}

ScopedUserAreaOverride::~ScopedUserAreaOverride()
{
    userAreaOverride() = previous;
}

//==============================================================================
Surface::Surface (std::unique_ptr<juce::Component> contentToOwn, const juce::String& productName,
                  const juce::Font& font, std::function<void (int, int)> sizeRequest)
    : content (std::move (contentToOwn)),
      settingsName ("Rescale-" + productName),
      rowFont (font),
      onSizeRequest (std::move (sizeRequest))
{
    // Without content the Surface still shows the button, and resized does nothing.
    if (content != nullptr)
    {
        addAndMakeVisible (*content);
        content->setTopLeftPosition (0, 0);
        // The unscaled content size that every percent is applied to; componentMovedOrResized
        // compares later sizes against it.
        contentWidth = content->getWidth();
        contentHeight = content->getHeight();
        content->addComponentListener (this);
    }

    // The button never takes focus, so key presses still reach the content and the host.
    resizeButton.setWantsKeyboardFocus (false);
    resizeButton.setTooltip ("Interface size");
    resizeButton.onClick = [this] { onResizeButtonClicked(); };
    addAndMakeVisible (resizeButton);

    // Only read here; the Editor applies it once the Surface is built.
    savedPercent = readSavedPercent (getSettingsFileForThis());
    startTimer (slowTickMs);
}

Surface::~Surface()
{
    // The timer stops first so no tick can act on a menu while it is torn down; the menu box goes
    // before the content because the box is a child of the content.
    stopTimer();
    closeMenuNow();
    if (content != nullptr)
        content->removeComponentListener (this);
    content.reset();
}

juce::PropertiesFile::Options Surface::getSettingsOptions() const
{
    return makeSettingsOptions (settingsName);
}

juce::File Surface::getSettingsFileForThis() const
{
    return getSettingsFile (settingsName);
}

juce::ComponentPeer* Surface::findWindowPeer() const
{
    return getPeer();
}

// Out-of-table requests become 100; the choice is the last entry in table order that is at most
// the request and fits the screen, else the first entry, so with sizes 100, 150 and 200 and a
// screen that holds only 150, asking for 200 gives 150.
void Surface::applyPercent (int percent, bool save)
{
    const int request = isTableSize (percent) ? percent : 100;
    int choice = sizeTable.front();
    for (auto size : sizeTable)
        if (size <= request && percentFitsScreen (size))
            choice = size;

    // Starts a new confirmation: the timer must see the window at this percent on two ticks, or it
    // gives up after 1500 ms.
    pendingPercent = choice;
    saveWhenConfirmed = save;
    confirmedOnce = false;
    requestTimeMs = UiClock::nowMs();

    // Pixel sizes are truncated: 125% of a 333-wide content asks for 416.
    if (onSizeRequest)
        onSizeRequest (choice * contentWidth / 100, choice * contentHeight / 100);
}

bool Surface::percentFitsScreen (int percent) const
{
    // When the window cannot be measured, every size counts as fitting.
    if (! isShowing() || findWindowPeer() == nullptr)
        return true;

    const auto screen = getScreenBounds();
    if (screen.isEmpty())
        return true;

    juce::Rectangle<int> userArea;
    if (auto area = userAreaOverride())
    {
        userArea = *area;
    }
    else
    {
        // The framework answers with the nearest display even when none holds the window.
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screen);
        if (display == nullptr || ! display->totalArea.intersects (screen))
            return true;
        userArea = display->userArea;
    }

    // Screen pixels per local pixel, so a scale on a parent counts: a Surface 800 wide that covers
    // 1000 screen pixels gives 1.25.
    const double factor = getWidth() < 1 ? 1.0 : (double) screen.getWidth() / (double) getWidth();
    // Leaves 32 px of width and 72 px of height, scaled by 100 so the test needs no division; a
    // 1920x1080 user area with 800x500 content at factor 1 fits 200%, because 1008 * 100 = 100800
    // is at least 200 * 500 = 100000.
    const double availableWidth = juce::jmax (0, userArea.getWidth() - 32) * 100.0;
    const double availableHeight = juce::jmax (0, userArea.getHeight() - 72) * 100.0;

    return availableWidth >= (double) percent * contentWidth * factor
           && availableHeight >= (double) percent * contentHeight * factor;
}

// Returns 0 unless the outer editor sits in a host component inside a window, or when its size
// matches no table entry.
int Surface::getCurrentPercent() const
{
    auto* outer = getParentComponent();
    if (outer == nullptr || outer->getParentComponent() == nullptr || findWindowPeer() == nullptr)
        return 0;

    auto* host = outer->getParentComponent();
    int a = outer->getWidth();
    int b = outer->getHeight();

    // What the host window holds, seen in the outer editor's own coordinates, so that a scale
    // the plug-in wrapper puts on the outer editor does not count as a different size.
    if (dynamic_cast<juce::AudioProcessorEditor*> (outer) != nullptr)
    {
        // The host's area is mapped into the outer editor's coordinates, so a wrapper scale on the
        // outer editor drops out.
        const auto area = outer->getLocalArea (host, host->getLocalBounds());
        a = area.getWidth();
        b = area.getHeight();
    }

    for (auto p : sizeTable)
    {
        const int w = contentWidth * p / 100;
        const int h = p * contentHeight / 100;
        // An entry matches only when the host's area lies within 1 px of it and the outer editor
        // is exactly that size.
        if (std::abs (w - a) <= 1 && std::abs (h - b) <= 1 && w == outer->getWidth() && h == outer->getHeight())
            return p;
    }
    return 0;
}

void Surface::resized()
{
    if (content == nullptr)
        return;

    const int cw = content->getWidth();
    const int ch = content->getHeight();
    if (cw <= 0 || ch <= 0)
        return;

    // The smaller ratio keeps the aspect ratio: 800x500 content in a 1000x625 surface gives 1.25.
    const float scale = juce::jmin ((float) getHeight() / (float) ch, (float) getWidth() / (float) cw);
    if (! (scale > 0.0f))
        return; // no size yet: a zero scale has no inverse

    const auto transform = juce::AffineTransform::scale (scale);
    content->setTransform (transform);
    // The button is placed in the content's unscaled coordinates, then given the same transform,
    // so it keeps its spot in the corner at every size.
    resizeButton.setBounds (cw - 36, ch - 34, 28, 28);
    resizeButton.setTransform (transform);
}

void Surface::timerCallback()
{
    // A window hidden while the menu is open drops the menu at once and returns to the slow tick.
    if (getMenuBox() != nullptr && ! isShowing())
    {
        closeMenuNow();
        startTimer (slowTickMs);
    }

    if (auto* box = getMenuBox(); box != nullptr && (menuState == 1 || menuState == 3))
    {
        // t runs linearly from 0 to 1 over 250 ms, and alpha is rounded to steps of 1/255.
        const auto t = juce::jlimit (0.0, 1.0, (UiClock::nowHiResMs() - fadeStartMs) / fadeMs);
        const auto alpha = fadeStartAlpha + (fadeTargetAlpha - fadeStartAlpha) * (float) t;
        box->setAlpha ((float) juce::jlimit (0L, 255L, std::lround (alpha * 255.0f)) / 255.0f);

        // A finished fade-out closes the menu; a finished fade-in marks it as shown.
        if (t >= 1.0)
        {
            if (menuState == 3)
                closeMenuNow();
            else
                menuState = 2;
            startTimer (slowTickMs);
        }
    }

    // A shown box that has lost its modal state starts fading out.
    if (auto* box = getMenuBox(); box != nullptr && menuState == 2 && ! box->isCurrentlyModal (false))
        hideMenu();

    if (! isShowing() || findWindowPeer() == nullptr)
        return;

    const int actual = getCurrentPercent();

    // Requested sizes are confirmed here; the saved size only changes once the window has settled
    // on the request.
    if (pendingPercent != 0)
    {
        if (actual == pendingPercent)
        {
            // Two agreeing ticks: a host may report a size for a moment before it settles.
            if (! confirmedOnce)
            {
                confirmedOnce = true;
                return;
            }

            // savedPercent is updated even when nothing is written, so later fallbacks use the
            // size the window took.
            savedPercent = currentPercent = actual;
            pendingPercent = 0;
            if (saveWhenConfirmed)
                writeSavedPercent (getSettingsFileForThis(), actual);
            saveWhenConfirmed = false;
        }
        else
        {
            confirmedOnce = false;
            // Each mismatched tick resets the confirmation; until 1500 ms have passed the Surface
            // keeps waiting.
            if (UiClock::nowMs() - requestTimeMs < giveUpAfterMs)
                return;

            // The host did not take the size: ask once more for the one the window has.
            pendingPercent = 0;
            saveWhenConfirmed = false;
            if (actual != 0)
                currentPercent = actual;
            // Asking for the current percent again brings the window back to an exact table size.
            if (currentPercent != 0 && onSizeRequest)
                onSizeRequest (currentPercent * contentWidth / 100, currentPercent * contentHeight / 100);
        }
    }
    else if (actual != 0)
    {
        currentPercent = actual;
    }

    // When the current size stops fitting, for example after a move to a smaller display, it
    // shrinks once without saving; shrunkForScreen blocks a repeat on later ticks until a size
    // fits again.
    if (currentPercent > sizeTable.front() && ! shrunkForScreen && ! percentFitsScreen (currentPercent))
    {
        shrunkForScreen = true;
        hideMenu();
        applyPercent (currentPercent, false);
        return;
    }

    if (currentPercent != 0 && percentFitsScreen (currentPercent))
        shrunkForScreen = false;
}

void Surface::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The call-out box can place itself elsewhere, so every move of it is pinned back to the
    // button.
    if (menuBoxRef != nullptr && &component == menuBoxRef.getComponent())
    {
        positionMenuBox();
        return;
    }

    if (&component != content.get() || ! wasResized)
        return;

    // Only a change of the content's base size leads to a new request.
    if (content->getWidth() == contentWidth && content->getHeight() == contentHeight)
        return;

    contentWidth = content->getWidth();
    contentHeight = content->getHeight();
    // The menu's layout depends on the content size, so it is rebuilt on the next opening.
    closeMenuNow();
    startTimer (slowTickMs);
    // Keeps the size in play: a pending request first, then the window's size, then the saved
    // size, with the pending save flag carried over.
    applyPercent (pendingPercent != 0 ? pendingPercent : currentPercent != 0 ? currentPercent : savedPercent,
                  saveWhenConfirmed);
    resized();
}

//==============================================================================
Surface::MenuBox* Surface::getMenuBox() const
{
    return menuBoxRef.getComponent();
}

void Surface::showMenu()
{
    // No menu while a size request is unconfirmed, or when another component holds the modal
    // state.
    if (pendingPercent != 0 || content == nullptr)
        return;

    if (auto* modal = juce::Component::getCurrentlyModalComponent(); modal != nullptr && modal != getMenuBox())
        return;

    // A menu that is opening or shown is left as it is.
    if (menuState == 1 || menuState == 2)
        return;

    std::vector<int> sizes;
    for (auto size : sizeTable)
        if (percentFitsScreen (size))
            sizes.push_back (size);
    // The first table entry is always offered, even on a screen where nothing fits.
    if (sizes.empty())
        sizes.push_back (sizeTable.front());

    // A box still fading out is reused when its labels match the current sizes, so the fade
    // reverses without a rebuild.
    bool keepRows = getMenuBox() != nullptr && menu != nullptr && menu->rows.size() == sizes.size();
    for (size_t i = 0; keepRows && i < sizes.size(); ++i)
        keepRows = menu->rows[i]->getButtonText() == juce::String (sizes[i]) + "%";

    if (! keepRows)
    {
        closeMenuNow();

        menu = std::make_unique<Menu>();
        menu->setSize (rowWidth, rowHeight * (int) sizes.size() + 8);
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            const int size = sizes[i];
            auto row = std::make_unique<Row> (size, rowFont);
            row->setBounds (0, 4 + rowHeight * (int) i, rowWidth, rowHeight);
            row->isFirst = i == 0;
            row->isLast = i + 1 == sizes.size();
            // The click handler holds only a weak reference and looks the Surface up again when it
            // runs.
            row->onClick = [weak = juce::WeakReference<Surface> (this), size] { onSizeRowClicked (weak, size); };
            menu->addAndMakeVisible (*row);
            menu->rows.push_back (std::move (row));
        }

        // The box is a child of the content, so the content's transform scales the menu too.
        menuBox = std::make_unique<MenuBox> (*this, *menu, resizeButton.getBounds(), content.get());
        menuBoxRef = menuBox.get();
        menuBox->setLookAndFeel (&look);
        menuBox->setArrowSize (0.0f);
        menuBox->addComponentListener (this);
        positionMenuBox();
        // The box starts invisible; startMenuFade brings it in.
        menuBox->setAlpha (0.0f);
    }

    // Selection and enabled states are refreshed on every opening, since the size and the screen
    // may have changed.
    for (auto& row : menu->rows)
    {
        row->selected = row->percent == currentPercent;
        row->setEnabled (percentFitsScreen (row->percent));
        row->repaint();
    }

    auto* box = getMenuBox();
    box->setInterceptsMouseClicks (true, true);
    box->setVisible (true);
    // A reused box that is still modal is not entered again.
    if (! box->isCurrentlyModal (false))
        box->enterModalState (true, nullptr, false);

    menuState = 1;
    resizeButton.setHeld (true);
    startMenuFade (1.0f);
}

void Surface::positionMenuBox()
{
    auto* box = getMenuBox();
    if (box == nullptr || menu == nullptr)
        return;

    // The box has no border of its own (see MenuLook), so it is as tall as its menu.
    const int height = menu->getHeight();
    // The box ends 4 px left of the button and 8 px above the content's bottom: with content 500
    // tall, five rows and the button at x 764, it lands at (680, 324, 80, 168).
    const juce::Rectangle<int> bounds (resizeButton.getX() - 84, contentHeight - height - 8, rowWidth, height);
    if (box->getBounds() != bounds)
        box->setBounds (bounds);
}

void Surface::startMenuFade (float targetAlpha)
{
    if (auto* box = getMenuBox())
    {
        // The fade starts from the current alpha, so reversing a fade in the middle does not jump.
        fadeStartAlpha = box->getAlpha();
        fadeTargetAlpha = targetAlpha;
        fadeStartMs = UiClock::nowHiResMs();
        startTimer (fadeTickMs);
    }
}

void Surface::hideMenu()
{
    auto* box = getMenuBox();
    // Does nothing when the menu is closed or already fading out.
    if (box == nullptr || menuState == 0 || menuState == 3)
        return;

    menuState = 3;
    // The box stops taking clicks at once but stays visible while it fades.
    box->setInterceptsMouseClicks (false, false);
    resizeButton.setHeld (false);
    startMenuFade (0.0f);

    // Leaving the modal state from inside a modal callback (a click outside, a key) is not
    // safe; do it from the message loop.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Surface> (this)]
    {
        if (auto* surface = weak.get())
            surface->hideMenuAsync();
    });
}

void Surface::hideMenuAsync()
{
    // If the menu opened again before this ran, it stays modal.
    if (menuState != 3)
        return;
    if (auto* box = getMenuBox())
        box->exitModalState (0);
}

void Surface::closeMenuNow()
{
    if (auto* box = getMenuBox())
    {
        // Listener and look-and-feel are detached before the box is destroyed; the box is freed
        // before the menu it shows.
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        box->exitModalState (0);
        box->setVisible (false);
    }

    menuBoxRef = nullptr;
    menuBox.reset();
    menu.reset();
    menuState = 0;
    resizeButton.setHeld (false);
}

void Surface::onResizeButtonClicked()
{
    // The button toggles: an opening or shown menu hides, and a closed or fading-out one opens.
    if (menuState == 1 || menuState == 2)
        hideMenu();
    else
        showMenu();
}

void Surface::onSizeRowClicked (juce::WeakReference<Surface> weak, int percent)
{
    auto* surface = weak.get();
    // Clicks that land while the menu fades out are ignored.
    if (surface == nullptr || (surface->menuState != 1 && surface->menuState != 2))
        return;

    surface->hideMenu();

    // The Surface is looked up again after hideMenu, and the size is checked against the screen
    // once more before it is applied and saved.
    if ((surface = weak.get()) != nullptr && surface->percentFitsScreen (percent))
        surface->applyPercent (percent, true);
}

//==============================================================================
Surface::MenuBox::MenuBox (Surface& owner, juce::Component& menuToShow, juce::Rectangle<int> area,
                           juce::Component* parent)
    : juce::CallOutBox (menuToShow, area, parent), surface (&owner)
{
}

// Any click outside the box while it is modal hides the menu.
void Surface::MenuBox::inputAttemptWhenModal()
{
    surface->hideMenu();
}

bool Surface::MenuBox::keyPressed (const juce::KeyPress& key)
{
    // Escape hides the menu; every other key is left unhandled.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        surface->hideMenu();
        return true;
    }
    return false;
}

void Surface::Menu::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff383838));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
}

//==============================================================================
Surface::Row::Row (int percentToShow, const juce::Font& rowFont)
    : juce::Button (juce::String (percentToShow) + "%"), percent (percentToShow), font (rowFont)
{
    // The "N%" label that showMenu compares when it decides whether to reuse the rows.
    setButtonText (getName());
}

void Surface::Row::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();

    if (hover > 0.0f)
    {
        juce::Path shape;
        // Only the outer corners of the first and last rows are rounded, so the hover fill follows
        // the menu's rounded shape.
        shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 12.0f, 12.0f,
                                   isFirst, isFirst, isLast, isLast);
        const auto alpha = (juce::uint8) juce::jlimit (0L, 255L, std::lround (hover * 255.0f));
        g.setColour (juce::Colour::fromRGBA (0x4c, 0x4c, 0x4c, alpha));
        g.fillPath (shape);
    }

    if (selected)
    {
        g.setColour (juce::Colour (0xffd366ac));
        // A 2 by 16 bar at x 10, centred: in a 32-tall row it starts at y 8.
        g.fillRoundedRectangle (10.0f, (float) (getHeight() - 16) / 2.0f, 2.0f, 16.0f, 1.0f);
    }

    g.setFont (font);
    g.setColour (juce::Colour (selected ? 0xfff2f0e9 : 0xffa0a0a0));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}

void Surface::Row::mouseEnter (const juce::MouseEvent& event)
{
    juce::Button::mouseEnter (event);
    animateHoverTo (1.0f);
}

void Surface::Row::mouseExit (const juce::MouseEvent& event)
{
    juce::Button::mouseExit (event);
    animateHoverTo (0.0f);
}

void Surface::Row::animateHoverTo (float target)
{
    // Each animation starts from the current hover amount, so a quick exit reverses smoothly.
    hoverFrom = hover;
    hoverTo = target;
    hoverStartMs = UiClock::nowMs();
    startTimer (fadeTickMs);
}

void Surface::Row::timerCallback()
{
    // Uses the millisecond clock; the timer stops once 250 ms have passed.
    const auto t = juce::jlimit (0.0, 1.0, (double) (UiClock::nowMs() - hoverStartMs) / fadeMs);
    hover = hoverFrom + (hoverTo - hoverFrom) * (float) t;
    repaint();
    if (t >= 1.0)
        stopTimer();
}

//==============================================================================
Surface::ResizeButton::ResizeButton()
    : juce::Button ("Interface size"), icon (makeIcon())
{
}

juce::Path Surface::ResizeButton::makeIcon()
{
    // Two corner brackets with their diagonals, in a 24-unit box.
    juce::Path path;
    path.startNewSubPath (4.0f, 10.0f);
    path.lineTo (4.0f, 4.0f);
    path.lineTo (10.0f, 4.0f);
    path.startNewSubPath (4.0f, 4.0f);
    path.lineTo (10.0f, 10.0f);
    path.startNewSubPath (20.0f, 14.0f);
    path.lineTo (20.0f, 20.0f);
    path.lineTo (14.0f, 20.0f);
    path.startNewSubPath (20.0f, 20.0f);
    path.lineTo (14.0f, 14.0f);
    return path;
}

void Surface::ResizeButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto area = getLocalBounds().toFloat().reduced (6.0f);
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // Grows the source by half the 1.75 stroke width so stroke ends are not clipped at the edge.
    const auto source = icon.getBounds().expanded (0.875f);
    const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (source, area);

    // White alpha goes from 0.72 at rest to 1.0 when fully hovered or held.
    g.setColour (juce::Colours::white.withAlpha (0.72f + 0.28f * hover));
    g.strokePath (icon, juce::PathStrokeType (1.75f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt), fit);
}

void Surface::ResizeButton::mouseDown (const juce::MouseEvent& event)
{
    // Held is set before the base class handles the press, so the hover target already counts it.
    held = true;
    juce::Button::mouseDown (event);
    startHoverAnimation();
}

void Surface::ResizeButton::mouseUp (const juce::MouseEvent& event)
{
    // Released before the click runs, so a menu that opens on this click can hold it again.
    held = false;
    juce::Button::mouseUp (event);
    startHoverAnimation();
}

void Surface::ResizeButton::buttonStateChanged()
{
    startHoverAnimation();
}

void Surface::ResizeButton::setHeld (bool shouldBeHeld)
{
    held = shouldBeHeld;
    startHoverAnimation();
    repaint();
}

void Surface::ResizeButton::startHoverAnimation()
{
    // The icon stays lit while held or hovered; a target already set does not restart the
    // animation.
    const float target = (held || isMouseOver (true) || isOver()) ? 1.0f : 0.0f;
    if (target == hoverTo)
        return;

    // The hover amount is taken at the current moment before the new target is set.
    updateHoverAmount();
    hoverFrom = hover;
    hoverTo = target;
    hoverStartMs = UiClock::nowHiResMs();
    startTimer (fadeTickMs);
}

void Surface::ResizeButton::updateHoverAmount()
{
    const auto t = juce::jlimit (0.0, 1.0, (UiClock::nowHiResMs() - hoverStartMs) / fadeMs);
    hover = hoverFrom + (hoverTo - hoverFrom) * (float) t;
}

void Surface::ResizeButton::timerCallback()
{
    updateHoverAmount();
    repaint();
    // Stops once the 250 ms fade has run.
    if (UiClock::nowHiResMs() - hoverStartMs >= fadeMs)
        stopTimer();
}

//==============================================================================
Editor::Editor (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor> content,
                const juce::String& productName, const juce::Font& rowFont)
    : juce::AudioProcessorEditor (processor),
      surface (std::move (content), productName, rowFont,
               [this] (int width, int height) { setBounds (getX(), getY(), width, height); })
{
    // No size of its own: the first size is the one the Surface asks for.
    addAndMakeVisible (surface);
    // The saved size is applied without being written back; the size callback keeps the editor's
    // position and changes only its size.
    surface.applyPercent (surface.getSavedPercent(), false);
    // Hands the host context on to the content on every slow tick.
    startTimer (slowTickMs);
}

Editor::~Editor()
{
    stopTimer();
}

void Editor::resized()
{
    surface.setBounds (0, 0, getWidth(), getHeight());
}

void Editor::timerCallback()
{
    // The wrapper gives the host context only to the editor it was handed.
    if (auto* content = static_cast<juce::AudioProcessorEditor*> (surface.getContent()))
        content->setHostContext (getHostContext());
}

void Editor::setControlHighlight (juce::AudioProcessorEditor::ParameterControlHighlightInfo info)
{
    if (auto* content = static_cast<juce::AudioProcessorEditor*> (surface.getContent()))
        content->setControlHighlight (info);
}

int Editor::getControlParameterIndex (juce::Component& component)
{
    // Gives -1 when there is no content.
    if (auto* content = static_cast<juce::AudioProcessorEditor*> (surface.getContent()))
        return content->getControlParameterIndex (component);
    return -1;
}

bool Editor::supportsHostMIDIControllerPresence (bool hostMIDIControllerIsAvailable)
{
    // With no content, the base class answers.
    if (auto* content = static_cast<juce::AudioProcessorEditor*> (surface.getContent()))
        return content->supportsHostMIDIControllerPresence (hostMIDIControllerIsAvailable);
    return juce::AudioProcessorEditor::supportsHostMIDIControllerPresence (hostMIDIControllerIsAvailable);
}

bool Editor::keyPressed (const juce::KeyPress& key)
{
    // Every key goes to the platform helper, which decides what reaches the host window.
    return qorNIX::ui::platform::passKeyToHostWindow (*this, key);
}

void Editor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    // Only runs once the editor has a window.
    if (getPeer() != nullptr)
        qorNIX::ui::platform::noteWhereKeysComeFrom();
}

//==============================================================================
void JoinedUnderlay::setPairs (Pair first, Pair second, Pair third, juce::Colour seamColour)
{
    pairs = { first, second, third };
    seam = seamColour;
    // The underlay lets all mouse events through to what lies under it.
    setInterceptsMouseClicks (false, false);
    repaint();
}

void JoinedUnderlay::paint (juce::Graphics& g)
{
    g.setColour (seam);
    for (const auto& [left, right] : pairs)
    {
        if (left == nullptr || right == nullptr)
            continue;
        // A seam is drawn only where the left component's right edge meets the right one's x, at
        // the same top and height.
        if (left->getRight() != right->getX() || left->getY() != right->getY()
            || left->getHeight() != right->getHeight())
            continue;

        // Two pixels straddle the joint: with the left component ending at x 100 the seam covers
        // 99 and 100.
        g.fillRect (left->getRight() - 1, left->getY(), 2, left->getHeight());
    }
}
} // namespace qorRescale
