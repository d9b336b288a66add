#include "toolkit/UiTicker.h"

QorUiTicker& QorUiTicker::getInstance()
{
    static QorUiTicker ticker;
    return ticker;
}

QorUiTicker::~QorUiTicker()
{
    stopTimer();
    clients.clear();
}

void QorUiTicker::addClient (Client* client)
{
    if (client == nullptr)
        return;

    clients.addIfNotAlreadyThere (client);

    if (! isTimerRunning())
        startTimer (16);
}

void QorUiTicker::removeClient (Client* client)
{
    clients.removeFirstMatchingValue (client);

    if (clients.isEmpty())
        stopTimer();
}

void QorUiTicker::timerCallback()
{
    // A client may subscribe or unsubscribe others (or itself) from its tick: walk a copy and
    // skip whoever left meanwhile; newcomers get their first tick next time.
    const auto snapshot = clients;

    for (auto* client : snapshot)
        if (clients.contains (client))
            client->onTick();
}
