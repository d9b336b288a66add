#pragma once

#include "toolkit/BarButton.h"
#include "toolkit/EntryFocusKeeper.h"
#include "toolkit/LookAndFeels.h"
#include "toolkit/ModalTransition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

// Questions and notices drawn inside the plug-in window: dialog contents, the host that centres
// one over the window and turns keys into answers, and the launcher that reports the answer once.
namespace QorDialog
{
// Width in whole pixels of one line of text, trailing blanks not counted.
int measureTextWidth (const juce::String& text, const juce::Font& font);

// The dialogs' look: embedded faces, rounded text fields with a white ring while focused.
class QorDialogLookAndFeel : public EmbeddedFaceFonts<juce::LookAndFeel_V4>
{
public:
    QorDialogLookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
};

// Base of every dialog card. The wiring gives the host this look-and-feel; the card and its
// children inherit it from there.
class QorModalContent : public juce::Component
{
public:
    QorModalContent();

    void paint (juce::Graphics& g) override;

    // Whether a plain Return answers "confirm" (Ctrl+Return always does).
    virtual bool acceptsReturnKey() const { return true; }

    QorDialogLookAndFeel dialogLook;
};

// A question or a notice: title, a scrolling message and one or two buttons.
class ConfirmContent : public QorModalContent
{
public:
    // An empty confirmText reads "OK"; an empty cancelText leaves only the confirm button.
    ConfirmContent (const juce::String& title, const juce::String& message,
                    const juce::String& confirmText, const juce::String& cancelText);

    void resized() override;

    juce::Label headerLabel;
    juce::Label titleLabel;
    qorNIX::ui::ModalMessageLabel messageLabel;
    BarButton confirmButton { "confirm", juce::Font() };
    BarButton cancelButton { "cancel", juce::Font() };
};

// A dialog with a one-line text field; Return in the field runs onReturn.
class TextInputContent : public QorModalContent
{
public:
    TextInputContent (const juce::String& title, const juce::String& message, const juce::String& initialText);

    bool acceptsReturnKey() const override { return true; }
    void resized() override;

    std::function<void()> onReturn;
    juce::Label headerLabel;
    juce::Label titleLabel;
    qorNIX::ui::ModalMessageLabel messageLabel;
    juce::TextEditor textField;
    BarButton confirmButton { "confirm", juce::Font() };
    BarButton cancelButton { "cancel", juce::Font() };

private:
    // Clicks into the field under a host's window manager must not lose its focus.
    EntryFocusKeeper fieldFocusKeeper { textField };
};

// The "name your preset" dialog.
class PresetNameContent : public TextInputContent
{
public:
    PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialName);
};

// Centres one dialog card over the whole window, dims what lies beneath, swallows clicks that
// miss the card, and turns Escape (0) and Return (1) into answers.
class EmbeddedDialogHost : public qorNIX::ui::ModalTransitionHost
{
public:
    explicit EmbeddedDialogHost (std::unique_ptr<juce::Component> content);
    ~EmbeddedDialogHost() override;

    void setResultCallback (std::function<void (int)> callback);

    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    juce::Component* dialog = nullptr;
    std::function<void (int)> resultCallback;
};

// What one launch's finish function holds. Every reference is weak: an answer that arrives after
// the window, the host or the card went away does only what still makes sense.
template <typename EditorType, typename ContentType>
struct DialogLaunchState
{
    juce::Component::SafePointer<EditorType> editor;
    juce::Component::SafePointer<ContentType> content;
    juce::Component::SafePointer<EmbeddedDialogHost> host;
    std::function<void (ContentType*, int)> onResult;
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>> (false);

    // Only the first answer counts: buttons, Return and Escape may all arrive for one dialog.
    void finish (int result)
    {
        if (finished->exchange (true))
            return;

        if (host == nullptr || editor == nullptr)
            return;

        host->beginHideTransition ([editorRef = editor, hostRef = host]
                                   {
                                       if (editorRef != nullptr && hostRef != nullptr)
                                           editorRef->removeOverlay (hostRef.getComponent());
                                   });

        if (onResult != nullptr && content != nullptr)
            onResult (content.getComponent(), result);
    }
};

template <typename ContentType>
struct LaunchFunctions
{
    using Make = std::function<std::unique_ptr<ContentType>()>;
    using Finish = std::function<void (int)>;
    using Wire = std::function<void (ContentType*, EmbeddedDialogHost*, Finish)>;
    using OnResult = std::function<void (ContentType*, int)>;
};

// Shows a dialog over the window: makes the card, hands its host to the window's overlay stack,
// fades it in and wires it. The answer (1 confirm, 0 cancel) reaches onResult at most once.
//
// The window is any component with
//   juce::Component* pushOverlay (std::unique_ptr<juce::Component> host);  // owns and shows it
//   void removeOverlay (juce::Component* host);                          // removes and deletes it
template <typename ContentType, typename EditorType>
void showEmbedded (EditorType* editor,
                   typename LaunchFunctions<ContentType>::Make make,
                   typename LaunchFunctions<ContentType>::Wire wire,
                   typename LaunchFunctions<ContentType>::OnResult onResult)
{
    static_assert (std::is_base_of_v<juce::Component, EditorType>, "the window must be a component");
    static_assert (std::is_base_of_v<juce::Component, ContentType>, "a dialog content is a component");

    if (editor == nullptr || make == nullptr)
        return;

    std::unique_ptr<ContentType> made = make();

    if (made == nullptr)
        return;

    auto* content = made.get();
    auto host = std::make_unique<EmbeddedDialogHost> (std::move (made));

    auto state = std::make_shared<DialogLaunchState<EditorType, ContentType>>();
    state->editor = editor;
    state->content = content;
    state->host = host.get();
    state->onResult = std::move (onResult);

    typename LaunchFunctions<ContentType>::Finish finish = [state] (int result) { state->finish (result); };
    host->setResultCallback (finish);

    auto* hostPtr = host.get();
    editor->pushOverlay (std::move (host));

    if (state->host == nullptr)
        return;

    hostPtr->beginShowTransition();

    if (wire != nullptr)
        wire (content, hostPtr, finish);
}
} // namespace QorDialog
