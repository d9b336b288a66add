#pragma once

// Entries that stand where a file should be but are no plain file: a named pipe that nobody
// writes, a file kept in another folder behind a symbolic link, and the other kinds a link may
// lead to (a pipe, a folder, a socket, a device).
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

// Entries that are no regular file, for a write that must leave them alone.
enum class EntryKind
{
    pipe,
    folder,
    socket,
    nullDevice // a character device with the system null device's numbers
};

inline const char* describe (EntryKind kind)
{
    switch (kind)
    {
        case EntryKind::pipe:       return "named pipe";
        case EntryKind::folder:     return "empty folder";
        case EntryKind::socket:     return "socket";
        case EntryKind::nullDevice: return "null device";
    }
    return "?";
}

// Makes an entry of that kind at `where` (and its folder). False when it cannot be made here: a
// device node needs root with the right to make devices, which some containers withhold.
inline bool makeEntry (EntryKind kind, const juce::File& where)
{
    if (! where.getParentDirectory().createDirectory().wasOk())
        return false;
    const auto path = where.getFullPathName().toStdString();
    switch (kind)
    {
        case EntryKind::pipe:       return mkfifo (path.c_str(), 0600) == 0;
        case EntryKind::folder:     return mkdir (path.c_str(), 0700) == 0;
        case EntryKind::nullDevice: return mknod (path.c_str(), S_IFCHR | 0666, makedev (1, 3)) == 0;
        case EntryKind::socket:
        {
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            if (path.size() >= sizeof (address.sun_path))
                return false;
            std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
            const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            // The socket file stays when the socket is closed.
            const bool bound = ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
            ::close (fd);
            return bound;
        }
    }
    return false;
}

// Whether this machine lets the tests make device nodes (see makeEntry).
inline bool canMakeDevices (const juce::File& scratchFolder)
{
    const auto probe = scratchFolder.getChildFile (".device-probe");
    const bool made = makeEntry (EntryKind::nullDevice, probe);
    ::unlink (probe.getFullPathName().toRawUTF8());
    return made;
}

// What makes an entry itself (not what a link leads to): its file (device and inode), its kind
// and, for a device, its numbers. An entry that was replaced, even by one of the same kind, has
// another identity. Empty when nothing is there.
struct EntryIdentity
{
    dev_t device;
    ino_t inode;
    mode_t kind;
    dev_t deviceNumbers;

    bool operator== (const EntryIdentity& other) const
    {
        return device == other.device && inode == other.inode && kind == other.kind
               && deviceNumbers == other.deviceNumbers;
    }
};

inline std::optional<EntryIdentity> identityOf (const juce::File& file)
{
    struct stat entry;
    if (lstat (file.getFullPathName().toRawUTF8(), &entry) != 0)
        return std::nullopt;
    return EntryIdentity { entry.st_dev, entry.st_ino, (mode_t) (entry.st_mode & S_IFMT), entry.st_rdev };
}

inline bool isRegularEntry (const juce::File& file)
{
    const auto identity = identityOf (file);
    return identity.has_value() && identity->kind == S_IFREG;
}

// The permission bits of the entry itself (not of what a link leads to); -1 when there is none.
inline int permissionBits (const juce::File& file)
{
    struct stat entry;
    return lstat (file.getFullPathName().toRawUTF8(), &entry) == 0 ? (int) (entry.st_mode & 0777) : -1;
}
} // namespace dravmok::testing
