#pragma once

#include <juce_events/juce_events.h>

// One 16 ms message-thread clock for the small hover and colour animations of every window in
// the process, instead of a timer per widget. It runs exactly while it has clients.
class QorUiTicker : public juce::Timer
{
public:
    class Client
    {
    public:
        virtual ~Client() = default;
        virtual void onTick() = 0;
    };

    static QorUiTicker& getInstance();

    void addClient (Client* client);
    void removeClient (Client* client);
    bool hasClient (Client* client) const { return clients.contains (client); }
    int getNumClients() const { return clients.size(); }

    // Public so that tests can run ticks without waiting for the timer.
    void timerCallback() override;

    ~QorUiTicker() override;

private:
    QorUiTicker() = default;

    juce::Array<Client*> clients;

    JUCE_DECLARE_NON_COPYABLE (QorUiTicker)
};
