#include "core/PlatformPaths.h"
#include "core/SafeText.h"

#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#endif

#include <cstdlib>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <climits>
 #include <fcntl.h>
 #include <string>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace dravmok::platform
{
namespace
{
// Reads what the file said it holds plus one byte, so a file that grew meanwhile is refused
// rather than cut short. readSome reads into the buffer like read(): a count, 0 at the end, or
// below 0 for an error.
template <typename ReadSome>
bool readExpectedBytes (juce::int64 expected, juce::MemoryBlock& bytes, ReadSome&& readSome)
{
    const auto capacity = (size_t) expected + 1;
    bytes.setSize (capacity);
    size_t total = 0;
    while (total < capacity)
    {
        const auto count = readSome (static_cast<char*> (bytes.getData()) + total, capacity - total);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        total += (size_t) count;
    }
    if (total > (size_t) expected)
        return false;
    bytes.setSize (total);
    return true;
}
} // namespace

#if ! JUCE_WINDOWS
namespace
{
// A folder named by the environment, judged as the file system will see it: the framework
// collapses "//" and "/./" to "/", and "/.." or "/tmp/.." is the root all the same, so the text
// alone says little. Refused (an empty File): a relative or empty value, anything that comes
// down to the root, and an existing entry that is not a folder or that leads nowhere (a link
// loop) or to the root. A folder that does not exist yet is fine; it is created when needed.
juce::File judgedFolder (const juce::String& text)
{
    if (! text.startsWithChar ('/'))
        return {};

    juce::StringArray parts;
    for (const auto& part : juce::StringArray::fromTokens (juce::File (text).getFullPathName(), "/", ""))
    {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            parts.remove (parts.size() - 1);
        else
            parts.add (part);
    }
    if (parts.isEmpty())
        return {};

    const juce::File folder ("/" + parts.joinIntoString ("/"));
    struct stat entry;
    if (lstat (folder.getFullPathName().toRawUTF8(), &entry) == 0)
    {
        char resolved[PATH_MAX];
        if (realpath (folder.getFullPathName().toRawUTF8(), resolved) == nullptr)
            return {};
        const juce::File real (juce::String::fromUTF8 (resolved));
        if (! real.isDirectory() || real.isRoot())
            return {};
    }
    return folder;
}

juce::File folderFromEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    juce::String text;
    if (value == nullptr || ! stringFromUtf8 (value, std::strlen (value), text))
        return {};
    return judgedFolder (text);
}
} // namespace
#endif

juce::File getApplicationDataFolder()
{
   #if JUCE_WINDOWS
    WCHAR path[MAX_PATH + 256] = {};
    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
    {
        const juce::String folder (path);
        if (juce::File::isAbsolutePath (folder))
            return juce::File (folder);
    }
    return {};
   #else
    const auto config = folderFromEnvironment ("XDG_CONFIG_HOME");
    if (config != juce::File())
        return config;

    const auto home = folderFromEnvironment ("HOME");
    if (home != juce::File())
        return judgedFolder (home.getChildFile (".config").getFullPathName());

    return {};
   #endif
}

#if JUCE_WINDOWS
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    if (file.getFullPathName().isEmpty() || maxBytes < 0)
        return false;

    const HANDLE handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;

    // A name such as CON or COM1 opens a device, which may wait for input forever.
    LARGE_INTEGER size {};
    bool ok = GetFileType (handle) == FILE_TYPE_DISK && GetFileSizeEx (handle, &size) != 0
              && size.QuadPart >= 0 && size.QuadPart <= maxBytes;
    if (ok)
        ok = readExpectedBytes (size.QuadPart, bytes, [handle] (char* into, size_t wanted) -> juce::int64
        {
            DWORD count = 0;
            const auto chunk = (DWORD) juce::jmin (wanted, (size_t) (1 << 20));
            return ReadFile (handle, into, chunk, &count, nullptr) != 0 ? (juce::int64) count : -1;
        });
    CloseHandle (handle);

    if (! ok)
        bytes.reset();
    return ok;
}

juce::File followLinks (const juce::File& file)
{
    const auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return file;

    // Opening follows the whole chain; the system then names the file it arrived at.
    const HANDLE handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};

    constexpr DWORD capacity = 32768;
    juce::HeapBlock<WCHAR> path (capacity, true);
    const auto length = GetFinalPathNameByHandleW (handle, path, capacity, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle (handle);
    if (length == 0 || length >= capacity)
        return {};

    juce::String name (path.get());
    if (name.startsWith ("\\\\?\\UNC\\"))
        name = "\\\\" + name.substring (8);
    else if (name.startsWith ("\\\\?\\"))
        name = name.substring (4);
    return juce::File::isAbsolutePath (name) ? juce::File (name) : juce::File();
}

bool isRegularFileOrMissing (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto attributes = GetFileAttributesW (path.toWideCharPointer());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;

    // A name such as NUL or COM1 is a device, not a file on the disk.
    const HANDLE handle = CreateFileW (path.toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool onDisk = GetFileType (handle) == FILE_TYPE_DISK;
    CloseHandle (handle);
    return onDisk;
}

NewFileResult writeNewFile (const juce::File& file, const juce::File&, const void* data, size_t numBytes,
                            const std::function<void()>& created)
{
    // Replacing a file there (ReplaceFile) gives the new one the replaced file's attributes and
    // access rights; until then it has its folder's, like any new file there.
    const auto path = file.getFullPathName();
    const HANDLE handle = CreateFileW (path.toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return NewFileResult::notCreated;
    if (created)
        created();

    auto* from = static_cast<const char*> (data);
    bool ok = true;
    for (size_t left = numBytes; ok && left > 0;)
    {
        DWORD count = 0;
        const auto chunk = (DWORD) juce::jmin (left, (size_t) (1 << 20));
        ok = WriteFile (handle, from, chunk, &count, nullptr) != 0 && count > 0;
        from += count;
        left -= count;
    }
    ok = CloseHandle (handle) != 0 && ok;
    if (! ok)
        DeleteFileW (path.toWideCharPointer());
    return ok ? NewFileResult::written : NewFileResult::notWritten;
}
#else
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    if (file.getFullPathName().isEmpty() || maxBytes < 0)
        return false;

    // Opened without waiting: a named pipe opened the ordinary way waits until something writes
    // to it. What was opened is then judged by its descriptor, so it cannot be swapped between
    // the look and the read.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;

    struct stat entry;
    const int flags = fcntl (fd, F_GETFL);
    bool ok = fstat (fd, &entry) == 0 && S_ISREG (entry.st_mode) && entry.st_size <= maxBytes
              && flags != -1 && fcntl (fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    if (ok)
        ok = readExpectedBytes ((juce::int64) entry.st_size, bytes, [fd] (char* into, size_t wanted) -> juce::int64
        {
            for (;;)
            {
                const auto count = ::read (fd, into, wanted);
                if (count >= 0 || errno != EINTR)
                    return (juce::int64) count;
            }
        });
    ::close (fd);

    if (! ok)
        bytes.reset();
    return ok;
}

namespace
{
// A path whose last entry is no link, as a File: its folder taken as the system finds it, since
// the framework's own path handling would fold a ".." that follows a linked folder the wrong way.
juce::File inRealFolder (const std::string& path)
{
    const auto slash = path.rfind ('/');
    if (slash == std::string::npos)
        return {};
    const auto name = path.substr (slash + 1);
    if (name.empty() || name == "." || name == "..")
        return {};

    char folder[PATH_MAX];
    if (realpath (slash == 0 ? "/" : path.substr (0, slash).c_str(), folder) == nullptr)
        return {};
    // Joined as text: a name such as "~x" is a plain name here, not a home folder.
    const auto real = juce::String::fromUTF8 (folder);
    return juce::File ((real == "/" ? juce::String() : real) + "/" + juce::String::fromUTF8 (name.c_str()));
}
} // namespace

juce::File followLinks (const juce::File& file)
{
    std::string path (file.getFullPathName().toRawUTF8());
    if (path.empty())
        return {};

    // No more links than the system itself follows in one path.
    for (int followed = 0; followed <= 40; ++followed)
    {
        struct stat entry;
        if (lstat (path.c_str(), &entry) != 0 || ! S_ISLNK (entry.st_mode))
            return followed == 0 ? file : inRealFolder (path); // the end: missing is fine, it is created

        char target[PATH_MAX];
        const auto length = readlink (path.c_str(), target, sizeof (target));
        if (length <= 0 || length >= (ssize_t) sizeof (target))
            return {};

        std::string next (target, (size_t) length);
        path = next.front() == '/' ? next : path.substr (0, path.rfind ('/') + 1) + next;
    }
    return {};
}

bool isRegularFileOrMissing (const juce::File& file)
{
    struct stat entry;
    if (lstat (file.getFullPathName().toRawUTF8(), &entry) != 0)
        return errno == ENOENT;
    return S_ISREG (entry.st_mode);
}

NewFileResult writeNewFile (const juce::File& file, const juce::File& model, const void* data, size_t numBytes,
                            const std::function<void()>& created)
{
    struct stat entry;
    const bool keepBits = lstat (model.getFullPathName().toRawUTF8(), &entry) == 0 && S_ISREG (entry.st_mode);
    const auto bits = keepBits ? (mode_t) (entry.st_mode & 0777) : (mode_t) 0666;

    // Exclusive: never a file that someone else made under this name meanwhile.
    const auto path = file.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, bits);
    if (fd < 0)
        return NewFileResult::notCreated;

    // The umask may have taken away some of the replaced file's bits: give those back, never more
    // than it had. Best effort, as not every file system keeps such bits.
    if (keepBits)
        (void) fchmod (fd, bits);
    if (created)
        created();

    // A short write (a full disk, a file-size limit) is a failure, never a shorter file.
    auto* from = static_cast<const char*> (data);
    bool ok = true;
    for (size_t left = numBytes; ok && left > 0;)
    {
        const auto count = ::write (fd, from, left);
        if (count < 0 && errno == EINTR)
            continue;
        ok = count > 0;
        if (ok)
        {
            from += count;
            left -= (size_t) count;
        }
    }
    ok = ::close (fd) == 0 && ok;
    if (! ok)
        ::unlink (path.toRawUTF8());
    return ok ? NewFileResult::written : NewFileResult::notWritten;
}
#endif
} // namespace dravmok::platform
