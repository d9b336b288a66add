#pragma once

// Entries that stand where a file should be but are no plain file: a named pipe that nobody
// writes, and a file kept in another folder behind a symbolic link.
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravmok::testing
{
// A named pipe (FIFO) that nobody writes. A reader must refuse it at once; one that opens it the
// ordinary way waits in open() for a writer forever. So that such a fault fails its test instead
// of hanging it, a watchdog plays the writer after a few seconds (opening for writing without
// waiting succeeds only while a reader holds the pipe open) and goes on doing so until the test
// ends; releasedAReader() then tells.
class UnwrittenFifo
{
public:
    explicit UnwrittenFifo (const juce::File& where) : path (where.getFullPathName().toStdString())
    {
        where.getParentDirectory().createDirectory();
        made = mkfifo (path.c_str(), 0600) == 0;
        if (made)
            watchdog = std::thread ([this] { watch(); });
    }

    ~UnwrittenFifo()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        wake.notify_all();
        if (watchdog.joinable())
            watchdog.join();
    }

    bool wasMade() const noexcept { return made; }
    bool releasedAReader() const noexcept { return released.load(); }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto isFinished = [this] { return finished; };
        if (wake.wait_for (lock, std::chrono::seconds (5), isFinished))
            return;

        while (! finished)
        {
            const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
            {
                released = true;
                ::close (fd); // the reader now reads the end of the pipe
            }
            wake.wait_for (lock, std::chrono::milliseconds (20), isFinished);
        }
    }

    const std::string path;
    bool made = false;
    std::atomic<bool> released { false };
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    std::thread watchdog;

    JUCE_DECLARE_NON_COPYABLE (UnwrittenFifo)
};

// Makes `link` a relative symbolic link to `target` (in another folder), which holds `text` and
// the permission bits `mode`.
inline bool makeLinkedFile (const juce::File& link, const juce::File& target, const juce::String& text, mode_t mode)
{
    return link.getParentDirectory().createDirectory().wasOk() && target.getParentDirectory().createDirectory().wasOk()
           && target.replaceWithText (text) && chmod (target.getFullPathName().toRawUTF8(), mode) == 0
           && symlink (target.getRelativePathFrom (link.getParentDirectory()).toRawUTF8(),
                       link.getFullPathName().toRawUTF8()) == 0;
}

// The permission bits of the entry itself (not of what a link leads to); -1 when there is none.
inline int permissionBits (const juce::File& file)
{
    struct stat entry;
    return lstat (file.getFullPathName().toRawUTF8(), &entry) == 0 ? (int) (entry.st_mode & 0777) : -1;
}
} // namespace dravmok::testing
