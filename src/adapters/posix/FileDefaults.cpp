#include "adapters/posix/FileDefaults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace qc {

namespace {

constexpr off_t kMaxFileBytes = 64 * 1024 * 1024;
constexpr auto kQuitFlush = std::chrono::seconds(5);
constexpr auto kQuitJoin = std::chrono::seconds(1);
constexpr auto kFlushAwake = std::chrono::milliseconds(1);
// A write reads the file again at most this often when another program keeps writing it meanwhile.
constexpr int kWriteRounds = 3;

// A file descriptor, closed when its last holder lets go.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// What the file at a path was when last looked at; a read is repeated when any of it changes. The store
// keeps the file it last read or wrote open, so its inode cannot be reused by another file meanwhile.
struct FileIdentity {
    int error = 0; // the errno of stat; the rest is meaningful when it is 0
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    mode_t mode = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity& o) const {
        return error == o.error && device == o.device && inode == o.inode && size == o.size &&
               mode == o.mode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mode = st.st_mode;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

FileIdentity identify(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        FileIdentity id;
        id.error = errno;
        return id;
    }
    return identityOf(st);
}

// Why a file is not one we read, if it is not.
std::optional<std::string> refusal(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (S_ISFIFO(st.st_mode)) return "it is a FIFO (named pipe)";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device";
    if (S_ISSOCK(st.st_mode)) return "it is a socket";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_size > kMaxFileBytes) return "it is larger than 64 MB";
    return std::nullopt;
}

// Never waits for a writer (a FIFO) nor makes a terminal ours.
int openForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

enum class ReadOutcome { absent, read, notJson, failed };

struct FileRead {
    ReadOutcome outcome = ReadOutcome::absent;
    DefaultsDocument document;
    FileIdentity identity;
    std::shared_ptr<Fd> file; // the file read, kept open (see FileIdentity)
    std::string reason;       // failed: why
    bool changing = false;    // not JSON, and it changed during the last wait: still being written
    std::shared_ptr<const std::string> text; // not JSON: what the file held
};

FileRead failedRead(FileRead r, std::string reason) {
    r.outcome = ReadOutcome::failed;
    r.reason = std::move(reason);
    return r;
}

// Reads the file without ever blocking or following it into something that is not a regular file: a
// FIFO, a device or a folder in its place is refused before it is opened, and what is opened is checked
// again, as it may have been swapped in between.
FileRead readFile(const std::string& path) {
    FileRead r;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        r.identity.error = errno;
        if (errno == ENOENT) return r;
        return failedRead(std::move(r), std::strerror(errno));
    }
    r.identity = identityOf(st);
    if (auto why = refusal(st)) return failedRead(std::move(r), *why);
    auto file = std::make_shared<Fd>(openForReading(path));
    if (!*file) {
        // Refused (permission, say): kept with the identity of the file, so that it is tried again
        // once the file changes (a chmod does change it) and not at every read.
        if (errno != ENOENT) return failedRead(std::move(r), std::strerror(errno));
        r.identity = FileIdentity{};
        r.identity.error = ENOENT;
        return r;
    }
    if (::fstat(file->get(), &st) != 0) return failedRead(std::move(r), std::strerror(errno));
    r.identity = identityOf(st);
    if (auto why = refusal(st)) return failedRead(std::move(r), *why);

    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            if (text.size() > static_cast<std::size_t>(kMaxFileBytes)) break;
            text.resize(std::min(text.size() * 2, static_cast<std::size_t>(kMaxFileBytes) + 1));
        }
        ssize_t n = ::read(file->get(), text.data() + used, text.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failedRead(std::move(r), std::strerror(errno));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > static_cast<std::size_t>(kMaxFileBytes))
        return failedRead(std::move(r), "it is larger than 64 MB");
    text.resize(used);
    r.file = std::move(file);
    auto shared = std::make_shared<const std::string>(std::move(text));
    auto doc = DefaultsDocument::parse(shared);
    if (!doc) {
        r.outcome = ReadOutcome::notJson;
        r.text = std::move(shared);
        return r;
    }
    r.outcome = ReadOutcome::read;
    r.document = std::move(*doc);
    return r;
}

// Whether the file was modified so lately that whoever writes it may only have paused in the middle.
// A modification time ahead of the clock (a file copied from a machine whose clock runs ahead) says
// nothing of when it was written: such a file counts as modified lately only while it changes, which
// the caller sees for itself; else every start would wait the whole limit for it.
bool modifiedLately(const FileIdentity& id, std::chrono::milliseconds quietPeriod) {
    if (id.error != 0) return false;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto age = std::chrono::seconds(now.tv_sec - id.modified.tv_sec) +
                     std::chrono::nanoseconds(now.tv_nsec - id.modified.tv_nsec);
    return age >= std::chrono::nanoseconds(0) && age < quietPeriod;
}

// Reads the file; one that does not parse is read again after each of the quick waits in turn, as it
// may be caught in the middle of a rewrite in place (an editor, `cat >`, a sync client), and then for as
// long as it goes on changing or was changed lately, within the limit, before it counts as not JSON.
// `limit` bounds the waits in all (the quit has less time than the writer).
FileRead readSettled(const std::string& path, const FileDefaultsOptions& options,
                     std::chrono::milliseconds limit) {
    FileRead r = readFile(path);
    std::chrono::milliseconds waited{0};
    bool changed = false; // during the last wait
    for (std::size_t i = 0; r.outcome == ReadOutcome::notJson; ++i) {
        const bool quick = i < options.rereadWaits.size();
        if (!quick && !changed && !modifiedLately(r.identity, options.quietPeriod)) break; // at rest
        const auto wait = quick ? options.rereadWaits[i] : options.settlePoll;
        if (waited + wait > limit) break;
        if (options.pause)
            options.pause(wait);
        else
            std::this_thread::sleep_for(wait);
        waited += wait;
        FileIdentity before = r.identity;
        r = readFile(path);
        changed = !(r.identity == before);
    }
    r.changing = r.outcome == ReadOutcome::notJson && changed;
    return r;
}

FileRead readSettled(const std::string& path, const FileDefaultsOptions& options) {
    return readSettled(path, options, options.settleLimit);
}

std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void makeDirectories(const std::string& dir) {
    std::string partial;
    std::stringstream ss(dir);
    std::string piece;
    if (!dir.empty() && dir[0] == '/') partial = "/";
    while (std::getline(ss, piece, '/')) {
        if (piece.empty()) continue;
        partial += piece + "/";
        ::mkdir(partial.c_str(), 0700);
    }
}

// The file a path finally names, following symbolic links (a dotfiles manager links the file into
// place): the new content goes there and the link stays. Nullopt for a loop of links.
std::optional<std::string> resolveLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(st.st_size) + 256, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : parentOf(path) + "/" + target;
    }
    return std::nullopt;
}

bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A path as it may stand in a one-line message.
std::string printable(const std::string& path) {
    std::string out;
    for (char c : path)
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

std::atomic<unsigned> temporaryCounter{0};

// Whether a text that does not parse as a whole holds `key` with exactly the value text `value` (with
// none: holds the key at all), as far as that can be told without parsing it: somewhere the key stands
// as a member's name, followed by its colon and that value.
bool holdsMember(std::string_view text, std::string_view key, std::optional<std::string_view> value) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    auto space = [&](std::size_t i) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
        return i;
    };
    for (std::size_t at = text.find(quoted); at != std::string_view::npos; at = text.find(quoted, at + 1)) {
        std::size_t i = space(at + quoted.size());
        if (i >= text.size() || text[i] != ':') continue;
        if (!value) return true;
        i = space(i + 1);
        if (text.compare(i, value->size(), *value) != 0) continue;
        // The value ends there (a number is not the start of a longer one).
        const std::size_t end = i + value->size();
        if (end == text.size() || space(end) != end || text[end] == ',' || text[end] == '}') return true;
    }
    return false;
}

} // namespace

struct FileDefaults::Store {
    struct Change {
        std::shared_ptr<const DefaultsValue> value; // null: removed
        std::uint64_t sequence = 0;
        // What the file held when the change was made, if it did not parse then.
        std::shared_ptr<const std::string> fileThen;
    };

    // What the writer works from: the changes not yet on disk and the file as last seen.
    struct Snapshot {
        std::vector<std::pair<std::string, Change>> changes;
        std::shared_ptr<const DefaultsDocument> disk;
        FileIdentity diskIdentity;
        ReadOutcome diskOutcome = ReadOutcome::absent;
        bool diskReadable = false;
        std::shared_ptr<Fd> diskFile;
        std::uint64_t sequence = 0;
        bool quitting = false;
    };

    enum class WriteOutcome { written, notRead, notWritten, held };
    struct WriteResult {
        WriteOutcome outcome = WriteOutcome::written;
        std::shared_ptr<const DefaultsDocument> document;
        FileIdentity identity;
        std::shared_ptr<Fd> file;
        std::string reason;
        bool keptAside = false;                  // the file did not parse and was kept as "<file>.unreadable"
        bool retry = false;                      // not written, as another program was still writing the file
        std::shared_ptr<const std::string> text; // held: what the file held
    };
    // held: the file did not parse at rest and was left as it is; `identity`, `file` and `text` are what
    // was read.

    Store(std::string p, FileDefaultsOptions o) : path(std::move(p)), options(std::move(o)) {}

    const std::string path;
    const FileDefaultsOptions options;

    mutable std::mutex mutex;
    std::condition_variable wake;    // the writer: a change, a flush or the quit
    std::condition_variable settled; // flushers and the quit: an attempt ended, or the writer did

    // The file as last read or written, and what it was then.
    std::shared_ptr<const DefaultsDocument> disk = std::make_shared<DefaultsDocument>();
    FileIdentity diskIdentity;
    ReadOutcome diskOutcome = ReadOutcome::absent;
    std::shared_ptr<Fd> diskFile;
    bool diskKnown = false;
    // `disk` holds what the file held when it last could be read (or was written): once true, a file
    // that no longer parses never makes reads fall back to defaults.
    bool diskReadable = false;
    // What the file held when last seen, while it does not parse (a change made then notes it).
    std::shared_ptr<const std::string> unreadText;

    // Changes applied in memory and not yet on disk; reads look here first.
    std::unordered_map<std::string, Change> changes;
    std::uint64_t lastSequence = 0;      // of the newest change
    std::uint64_t attemptedSequence = 0; // every change up to it has been through a write attempt
    std::uint64_t writtenSequence = 0;   // every change up to it is on disk
    std::chrono::steady_clock::time_point firstUnattempted;
    std::uint64_t attemptsBegun = 0;
    // Also read without the mutex, by a flush that waits awake for a quick write.
    std::atomic<std::uint64_t> attemptsEnded = 0;
    bool flushRequested = false;
    bool stopping = false;
    bool writerDone = false;
    bool lastWriteOk = true;
    bool tempsSwept = false; // writer thread only
    // A write found the file not parsing at rest (a hand edit, another program that paused in the middle
    // of a rewrite): changes are held in memory, and no write is tried again until the file reads again
    // or the quit. Cleared when it reads.
    bool held = false;
    // The quit: a file that does not parse is kept aside and the settings written in its place.
    bool quitting = false;
    // The temporary file of the write under way, between its making and its rename or removal: what a
    // quit that cannot wait longer removes, so that none is left behind; once it has, no other is made.
    // Its own mutex, as the writer does not hold the store's while it writes.
    std::mutex temporaryMutex;
    std::string temporary;
    bool abandoned = false;
    // When to try again a write that found another program still writing the file.
    std::optional<std::chrono::steady_clock::time_point> retryAt;
    std::string readProblem; // the lines said and not yet cleared
    std::string writeProblem;

    // Under the mutex. Only the change that finds nothing pending wakes the writer: while it gathers
    // changes or writes, it takes the later ones in without being told. True when the writer is to be
    // woken, which the caller does once the mutex is free (so that the writer does not wake only to
    // wait for it).
    [[nodiscard]] bool change(const std::string& key, std::shared_ptr<const DefaultsValue> value) {
        bool wasIdle = lastSequence == attemptedSequence;
        changes[key] = {std::move(value), ++lastSequence, unreadText};
        if (wasIdle) firstUnattempted = std::chrono::steady_clock::now();
        return wasIdle;
    }

    void say(std::string& slot, std::string line, std::vector<std::string>& lines) {
        if (slot == line) return;
        slot = line;
        lines.push_back(std::move(line));
    }

    void emit(const std::vector<std::string>& lines) const {
        for (const auto& line : lines) {
            if (options.report)
                options.report(line);
            else
                std::fprintf(stderr, "%s\n", line.c_str());
        }
    }

    std::string readFailureLine(const std::string& reason) const {
        return "quietcurtain: the settings could not be read from \"" + printable(path) + "\" (" + reason +
               "); running on defaults, and nothing is written to the file until it can be read";
    }

    // Under the mutex: takes in what the file is now. A file that cannot be read leaves the settings read
    // before in place; only a store that never read its file runs on defaults. True when changes held
    // while the file could not be read are now due to be written.
    bool install(FileRead r, std::vector<std::string>& lines) {
        const bool wasUnread =
            diskKnown && diskOutcome != ReadOutcome::read && diskOutcome != ReadOutcome::absent;
        diskKnown = true;
        diskIdentity = r.identity;
        diskOutcome = r.outcome;
        switch (r.outcome) {
        case ReadOutcome::read: {
            auto read = std::make_shared<const DefaultsDocument>(std::move(r.document));
            if (wasUnread) yieldToEditsInFile(*read);
            unreadText.reset();
            disk = std::move(read);
            diskFile = std::move(r.file);
            diskReadable = true;
            readProblem.clear();
            return releaseHeld();
        }
        case ReadOutcome::absent:
            unreadText.reset();
            disk = std::make_shared<const DefaultsDocument>();
            diskFile.reset();
            diskReadable = true;
            readProblem.clear();
            return releaseHeld();
        case ReadOutcome::notJson:
        case ReadOutcome::failed:
            break;
        }
        diskFile = std::move(r.file);
        unreadText = std::move(r.text);
        if (diskReadable) return false; // most likely caught mid-rewrite: the next look or write tells
        disk = std::make_shared<const DefaultsDocument>();
        if (r.outcome == ReadOutcome::notJson) {
            say(readProblem,
                "quietcurtain: the settings in \"" + printable(path) +
                    "\" could not be read (the file does not hold a JSON object); running on defaults, and "
                    "changes are kept in memory and written once the file reads again, or at quit with "
                    "the file kept as \"" +
                    printable(path) + ".unreadable\"",
                lines);
        } else {
            say(readProblem, readFailureLine(r.reason), lines);
        }
        return false;
    }

    // Under the mutex, when the file reads again after a time it could not be read. Where the file and
    // a change not yet written both changed one key, the later edit wins: a key the file now holds
    // otherwise than it did when the change was made was edited there since, and keeps the file's value.
    // What it held then is told by the broken text then, where that names the key; else (the text was
    // cut short, or the change was made while the file still read) by the file as last read. Every other
    // change stands and is written over what the file now holds.
    void yieldToEditsInFile(const DefaultsDocument& now) {
        for (auto it = changes.begin(); it != changes.end();) {
            const auto inFile = now.find(it->first);
            const auto& then = it->second.fileThen;
            const bool editedSince = then && holdsMember(*then, it->first, std::nullopt)
                                         ? !inFile || !holdsMember(*then, it->first, inFile)
                                         : inFile != disk->find(it->first);
            if (editedSince)
                it = changes.erase(it);
            else
                ++it;
        }
        if (changes.empty()) attemptedSequence = writtenSequence = lastSequence; // the file holds it all
    }

    // Under the mutex: the file reads (or is gone); whether held changes are now to be written.
    bool releaseHeld() {
        const bool due = std::exchange(held, false) && !changes.empty();
        if (due) flushRequested = true;
        return due;
    }

    // Under the mutex: reads the file again if it changed on disk since it was last read or written.
    // True when the writer is to be woken for changes held until now.
    bool refresh(std::vector<std::string>& lines) {
        if (diskKnown && identify(path) == diskIdentity) return false;
        return install(readFile(path), lines);
    }

    Snapshot snapshot() const {
        Snapshot s;
        s.changes.reserve(changes.size());
        for (const auto& entry : changes)
            s.changes.emplace_back(entry.first, entry.second);
        s.disk = disk;
        s.diskIdentity = diskIdentity;
        s.diskOutcome = diskKnown ? diskOutcome : ReadOutcome::failed;
        s.diskReadable = diskReadable;
        s.diskFile = diskFile;
        s.sequence = lastSequence;
        s.quitting = quitting;
        return s;
    }

    // Every writer of ours makes its temporary file only while it holds the lock, so one found while we
    // hold it was left by a writer that died.
    void sweepTemporaries(const std::string& target) {
        if (tempsSwept) return;
        tempsSwept = true;
        std::string dir = parentOf(target);
        std::string prefix = nameOf(target) + ".tmp-";
        DIR* d = ::opendir(dir.c_str());
        if (!d) return;
        int dfd = ::dirfd(d);
        while (const dirent* e = ::readdir(d)) {
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ::unlinkat(dfd, e->d_name, 0);
        }
        ::closedir(d);
    }

    static WriteResult notRead(const FileRead& r) {
        WriteResult w;
        w.outcome = WriteOutcome::notRead;
        w.identity = r.identity;
        w.reason = r.reason;
        return w;
    }

    static WriteResult notWritten(std::string reason) {
        WriteResult w;
        w.outcome = WriteOutcome::notWritten;
        w.reason = std::move(reason);
        return w;
    }

    static WriteResult heldBack(FileRead r) {
        WriteResult w;
        w.outcome = WriteOutcome::held;
        w.identity = r.identity;
        w.file = std::move(r.file);
        w.text = std::move(r.text);
        return w;
    }

    static WriteResult stillBeingWritten() {
        WriteResult w = notWritten("another program is still writing it");
        w.retry = true;
        return w;
    }

    // One write: under the lock, the file's current content, the changes merged into it, the result
    // put in its place atomically. Runs on the writer thread without the mutex.
    WriteResult write(const Snapshot& snap) {
        auto target = resolveLinks(path);
        if (!target) {
            WriteResult w;
            w.outcome = WriteOutcome::notRead;
            w.identity = identify(path);
            w.reason = "too many levels of symbolic links";
            return w;
        }
        std::string dir = parentOf(*target);
        const std::string lockPath = *target + ".lock";
        constexpr int lockFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        int lockFd = ::open(lockPath.c_str(), lockFlags);
        if (lockFd < 0 && errno == ENOENT) {
            // Nothing is made beside a file we cannot read (no lock file next to /dev/zero, say). A lock
            // file there already was made beside one we could, and what the file is now is read below.
            struct stat st {};
            bool exists = ::stat(target->c_str(), &st) == 0;
            if (exists ? refusal(st).has_value() || !Fd(openForReading(*target)) : errno != ENOENT) {
                FileRead r = readFile(*target);
                if (r.outcome == ReadOutcome::failed) return notRead(r);
            }
            auto makeLock = [&] { return ::open(lockPath.c_str(), lockFlags | O_CREAT, 0600); };
            lockFd = makeLock();
            // The folder is made only when missing, not at every write.
            if (lockFd < 0 && errno == ENOENT) {
                makeDirectories(dir);
                lockFd = makeLock();
            }
        }
        Fd lock(lockFd);
        if (!lock) return notWritten(std::strerror(errno));
        while (::flock(lock.get(), LOCK_EX) != 0) {
            if (errno != EINTR) return notWritten(std::strerror(errno));
        }

        // The merge is a new document: the one readers hold stays as it is.
        std::vector<DefaultsEdit> edits;
        edits.reserve(snap.changes.size());
        for (const auto& change : snap.changes) {
            if (change.second.value)
                edits.push_back({change.first, encodeDefaultsValue(*change.second.value)});
            else
                edits.push_back({change.first, std::nullopt});
        }
        for (int round = 1;; ++round) {
            // What the file holds now: as last seen if it has not changed since, else read again.
            std::shared_ptr<const DefaultsDocument> base = snap.disk;
            FileIdentity now = identify(*target);
            bool keepAside = false;
            bool unchanged =
                (snap.diskOutcome == ReadOutcome::read || snap.diskOutcome == ReadOutcome::absent) &&
                now == snap.diskIdentity;
            if (!unchanged) {
                FileRead r = readSettled(*target, options);
                now = r.identity;
                switch (r.outcome) {
                case ReadOutcome::read:
                    base = std::make_shared<const DefaultsDocument>(std::move(r.document));
                    break;
                case ReadOutcome::absent:
                    base = std::make_shared<const DefaultsDocument>();
                    break;
                case ReadOutcome::notJson:
                    // Still being written after the waits: it is not ours to replace yet.
                    if (r.changing) return stillBeingWritten();
                    // Not JSON and at rest (a hand edit not finished yet, another program that paused
                    // in a rewrite): nothing is written over it while the program runs; the changes
                    // wait in memory for the file to read again.
                    if (!snap.quitting) return heldBack(std::move(r));
                    // At quit it is kept aside, and what the file held when it last could be read goes
                    // on in its place with the changes, never defaults.
                    if (!snap.diskReadable) base = std::make_shared<const DefaultsDocument>();
                    keepAside = true;
                    break;
                case ReadOutcome::failed:
                    return notRead(r);
                }
            }

            auto merged = base->edited(edits);
            if (!merged || merged->text().size() > static_cast<std::size_t>(kMaxFileBytes))
                return notWritten("the settings would be larger than 64 MB");
            const std::string& text = merged->text();

            sweepTemporaries(*target);
            // A name of this writer's own: the process, and a counter for the stores within it.
            std::string temp;
            int fd = -1;
            TemporaryFile tracked(*this);
            for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
                temp =
                    *target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter++);
                fd = tracked.open(temp);
                if (fd < 0 && errno != EEXIST) return notWritten(std::strerror(errno));
            }
            if (fd < 0) return notWritten(std::strerror(EEXIST));
            auto out = std::make_shared<Fd>(fd);
            // The user's permissions on the file stay as they were.
            if (now.error == 0) ::fchmod(out->get(), now.mode & 07777);
            if (!writeAll(out->get(), text) || ::fsync(out->get()) != 0) {
                int error = errno;
                ::unlink(temp.c_str());
                return notWritten(std::strerror(error));
            }
            // Another program that writes the file in place takes no lock of ours: if it wrote since
            // the file was read above, what it wrote is read again and merged, never written over.
            if (!(identify(*target) == now)) {
                ::unlink(temp.c_str());
                if (round < kWriteRounds) continue;
                return stillBeingWritten();
            }
            if (keepAside && !keepUnreadableCopy(*target)) {
                int error = errno;
                ::unlink(temp.c_str());
                return notWritten(std::string("could not keep the unreadable file aside: ") +
                                  std::strerror(error));
            }
            if (::rename(temp.c_str(), target->c_str()) != 0) {
                int error = errno;
                ::unlink(temp.c_str());
                return notWritten(std::strerror(error));
            }
            return written(dir, std::move(out), std::make_shared<const DefaultsDocument>(std::move(*merged)),
                           keepAside);
        }
    }

    static WriteResult written(const std::string& dir, std::shared_ptr<Fd> out,
                               std::shared_ptr<const DefaultsDocument> document, bool keptAside) {
        // The rename is durable only once the folder that holds it is.
        Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        bool durable = folder && (::fsync(folder.get()) == 0 || errno == EINVAL);
        int error = errno;

        WriteResult w;
        w.keptAside = keptAside;
        struct stat st {};
        if (::fstat(out->get(), &st) == 0) w.identity = identityOf(st);
        w.document = std::move(document);
        w.file = std::move(out);
        if (!durable) {
            w.outcome = WriteOutcome::notWritten;
            w.reason = std::strerror(error);
        }
        return w;
    }

    // Links the unreadable file under a name of its own beside it, so the rename that follows replaces
    // only the link at the store's path; an earlier copy is never overwritten.
    static bool keepUnreadableCopy(const std::string& target) {
        for (int n = 0; n < 100; ++n) {
            std::string aside = target + ".unreadable";
            if (n > 0) {
                aside += '.';
                aside += std::to_string(n);
            }
            if (::link(target.c_str(), aside.c_str()) == 0) return true;
            if (errno != EEXIST) return false;
        }
        errno = EEXIST;
        return false;
    }

    // Makes the temporary file of a write and names it for as long as it may exist. It is made under
    // the mutex of the name, so that a quit that abandons the write finds it named or never made.
    class TemporaryFile {
    public:
        explicit TemporaryFile(Store& store) : store_(store) {}
        int open(const std::string& name) {
            std::lock_guard lock(store_.temporaryMutex);
            if (store_.abandoned) {
                errno = ECANCELED;
                return -1;
            }
            const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd >= 0) store_.temporary = name;
            return fd;
        }
        ~TemporaryFile() {
            std::lock_guard lock(store_.temporaryMutex);
            store_.temporary.clear();
        }
        TemporaryFile(const TemporaryFile&) = delete;
        TemporaryFile& operator=(const TemporaryFile&) = delete;

    private:
        Store& store_;
    };

    // Under the mutex: takes in the outcome of one attempt.
    void settle(const Snapshot& snap, WriteResult w, std::vector<std::string>& lines) {
        attemptedSequence = std::max(attemptedSequence, snap.sequence);
        if (w.document) {
            // The file now holds the merge, whether or not its folder could be synced.
            diskKnown = true;
            diskIdentity = w.identity;
            diskOutcome = ReadOutcome::read;
            disk = std::move(w.document);
            diskFile = std::move(w.file);
            diskReadable = true;
            readProblem.clear();
            for (const auto& change : snap.changes) {
                auto it = changes.find(change.first);
                if (it != changes.end() && it->second.sequence == change.second.sequence) changes.erase(it);
            }
            writtenSequence = std::max(writtenSequence, snap.sequence);
        }
        if (w.keptAside && snap.diskReadable)
            lines.push_back("quietcurtain: the settings in \"" + printable(path) +
                            "\" did not hold a JSON object when they were written; the file is kept as \"" +
                            printable(path) +
                            ".unreadable\" and the settings read before were written in its place");
        switch (w.outcome) {
        case WriteOutcome::written:
            lastWriteOk = true;
            writeProblem.clear();
            break;
        case WriteOutcome::notRead:
            lastWriteOk = false;
            diskKnown = true;
            diskIdentity = w.identity;
            diskOutcome = ReadOutcome::failed;
            diskFile.reset();
            if (!diskReadable) disk = std::make_shared<const DefaultsDocument>();
            say(readProblem, readFailureLine(w.reason), lines);
            break;
        case WriteOutcome::held:
            lastWriteOk = false;
            held = true;
            diskKnown = true;
            diskIdentity = w.identity;
            diskOutcome = ReadOutcome::notJson;
            diskFile = std::move(w.file);
            unreadText = std::move(w.text);
            // A store that never read its file said so when it started.
            if (snap.diskReadable)
                say(readProblem,
                    "quietcurtain: the settings in \"" + printable(path) +
                        "\" no longer hold a JSON object (an edit by hand not finished yet?); nothing is "
                        "written over the file, changes are kept in memory and merged into it once it reads "
                        "again, or written at quit with the file kept as \"" +
                        printable(path) + ".unreadable\"",
                    lines);
            break;
        case WriteOutcome::notWritten:
            lastWriteOk = false;
            say(writeProblem,
                "quietcurtain: the settings could not be written to \"" + printable(path) + "\" (" +
                    w.reason + "); the changes are kept in memory and written " +
                    (w.retry ? "once it is whole" : "at the next change"),
                lines);
            break;
        }
        // Nobody else would ask again for changes that only waited for another program to finish.
        if (w.retry) retryAt = std::chrono::steady_clock::now() + options.retryDelay;
    }

    // Writes every change made so far without waiting for more, and waits until it is on disk or the
    // deadline. True when every change made before the call is on disk.
    bool flushUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex);
        std::uint64_t target = lastSequence;
        if (writtenSequence >= target) return true;
        // An attempt already under way may predate the newest changes: wait for one that begins now.
        std::uint64_t attempt = attemptsBegun + 1;
        flushRequested = true;
        lock.unlock();
        wake.notify_one();
        // A write to a fast disk ends within a fraction of a millisecond: waiting for it awake spares the
        // wake-up of a sleeping thread, which costs tens of microseconds on a virtual machine. A slower
        // disk is waited for asleep.
        const auto awakeUntil = std::min(deadline, std::chrono::steady_clock::now() + kFlushAwake);
        while (attemptsEnded.load(std::memory_order_acquire) < attempt &&
               std::chrono::steady_clock::now() < awakeUntil) {
        }
        lock.lock();
        settled.wait_until(lock, deadline, [&] {
            return writtenSequence >= target || attemptsEnded >= attempt || writerDone;
        });
        return writtenSequence >= target;
    }

    void writerLoop() {
        std::unique_lock lock(mutex);
        for (;;) {
            auto due = [this] { return stopping || flushRequested || lastSequence > attemptedSequence; };
            bool retrying = false;
            if (retryAt) {
                retrying = !wake.wait_until(lock, *retryAt, due);
                retryAt.reset();
            } else {
                wake.wait(lock, due);
            }
            if (stopping) break;
            if (retrying && changes.empty()) continue; // written meanwhile
            if (!flushRequested && !retrying) {
                // Gathers the changes that follow closely into the same write.
                wake.wait_until(lock, firstUnattempted + options.coalesce,
                                [this] { return stopping || flushRequested; });
                if (stopping) break;
            }
            flushRequested = false;
            ++attemptsBegun;
            // An attempt that writes nothing still ends, so that whoever waits for it wakes.
            auto endUnwritten = [&] {
                attemptedSequence = lastSequence;
                ++attemptsEnded;
                lock.unlock();
                settled.notify_all();
                lock.lock();
            };
            // Everything is on disk already (a flush asked for once more as a write ended): nothing is
            // written again.
            if (writtenSequence >= lastSequence) {
                endUnwritten();
                continue;
            }
            if (held && !quitting) {
                // Nothing is tried while the file still does not parse; once it reads (found here or
                // by a turn of the main loop), the changes held meanwhile are merged into it.
                std::vector<std::string> lines;
                refresh(lines);
                flushRequested = false;
                if (!lines.empty()) {
                    lock.unlock();
                    emit(lines);
                    lock.lock();
                }
                if (held) {
                    endUnwritten();
                    continue;
                }
            }
            Snapshot snap = snapshot();
            lock.unlock();
            WriteResult result = write(snap);
            std::vector<std::string> lines;
            lock.lock();
            settle(snap, std::move(result), lines);
            // What a write has to say is said before the write counts as ended, so that whoever waited
            // for it (a flush) finds it said.
            if (!lines.empty()) {
                lock.unlock();
                emit(lines);
                lock.lock();
            }
            ++attemptsEnded;
            // Told once the mutex is free, so that a flush that wakes does not at once wait for it.
            lock.unlock();
            settled.notify_all();
            // The document and file the write replaced are let go here, not under the mutex: freeing a
            // large document and closing a replaced file (the system frees its pages then) take a while,
            // and a flush or a read waits for the mutex meanwhile.
            snap = {};
            lock.lock();
        }
        writerDone = true;
        settled.notify_all();
    }
};

FileDefaults::FileDefaults(std::string path, FileDefaultsOptions options)
    : path_(path), store_(std::make_shared<Store>(std::move(path), std::move(options))) {
    std::vector<std::string> lines;
    // Without the mutex: nothing else sees the store yet, and the waits for a torn file may take a moment.
    FileRead first = readSettled(store_->path, store_->options);
    {
        std::lock_guard lock(store_->mutex);
        store_->install(std::move(first), lines);
    }
    store_->emit(lines);
    readableTold_ = isReadable();
    writer_ = std::thread([store = store_] { store->writerLoop(); });
}

FileDefaults::~FileDefaults() {
    flush(kQuitFlush);
    std::unique_lock lock(store_->mutex);
    store_->stopping = true;
    store_->wake.notify_all();
    // A write stuck on a dead disk must not hold up quitting: the writer keeps the store alive itself.
    if (store_->settled.wait_for(lock, kQuitJoin, [this] { return store_->writerDone; })) {
        lock.unlock();
        writer_.join();
    } else {
        writer_.detach();
    }
}

std::string FileDefaults::defaultPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string base(".");
    // A relative XDG_CONFIG_HOME is invalid and ignored: it would name another file for every working
    // folder the program is started from.
    if (xdg && *xdg == '/')
        base = std::string(xdg);
    else if (home && *home)
        base = std::string(home) + "/.config";
    return base + "/quietcurtain/defaults.json";
}

std::optional<DefaultsValue> FileDefaults::value(const std::string& key) const {
    std::shared_ptr<const DefaultsDocument> disk;
    std::optional<DefaultsValue> changed;
    bool isChanged = false;
    {
        std::lock_guard lock(store_->mutex);
        if (auto it = store_->changes.find(key); it != store_->changes.end()) {
            isChanged = true;
            if (it->second.value) changed = *it->second.value;
        } else {
            disk = store_->disk;
        }
    }
    if (isChanged) return changed;
    auto text = disk->find(key);
    if (!text) return std::nullopt;
    return decodeDefaultsValue(*text);
}

void FileDefaults::set(const std::string& key, DefaultsValue value) {
    auto shared = std::make_shared<const DefaultsValue>(std::move(value));
    bool wake = false;
    {
        std::lock_guard lock(store_->mutex);
        wake = store_->change(key, std::move(shared));
    }
    if (wake) store_->wake.notify_one();
}

void FileDefaults::remove(const std::string& key) {
    bool wake = false;
    {
        std::lock_guard lock(store_->mutex);
        auto it = store_->changes.find(key);
        bool present =
            it != store_->changes.end() ? it->second.value != nullptr : store_->disk->find(key).has_value();
        if (present) wake = store_->change(key, nullptr);
    }
    if (wake) store_->wake.notify_one();
}

void FileDefaults::refresh() {
    std::vector<std::string> lines;
    bool readable = false;
    bool wake = false;
    {
        std::lock_guard lock(store_->mutex);
        wake = store_->refresh(lines);
        readable = store_->diskReadable;
    }
    if (wake) store_->wake.notify_one();
    store_->emit(lines);
    // The store may have become readable here or by a write of its own since the last turn.
    if (readable && !readableTold_) tellHolders(false);
}

void FileDefaults::tellHolders(bool atQuit) {
    readableTold_ = isReadable();
    heldEditsDue(atQuit);
}

bool FileDefaults::flushAtQuit(std::chrono::milliseconds timeout) {
    return flushAtQuit(timeout, timeout / 2);
}

bool FileDefaults::flushAtQuit(std::chrono::milliseconds timeout, std::chrono::milliseconds othersLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> lines;
    bool unread = false;
    bool wake = false;
    {
        std::lock_guard lock(store_->mutex);
        wake = store_->refresh(lines);
        unread = store_->diskOutcome != ReadOutcome::read && store_->diskOutcome != ReadOutcome::absent;
    }
    if (wake) store_->wake.notify_one();
    store_->emit(lines);
    if (unread) {
        // Another program may be writing the file this moment: the held edits are merged into what it
        // writes rather than put over it.
        lines.clear();
        FileRead r = readSettled(store_->path, store_->options, std::min(othersLimit, timeout));
        {
            std::lock_guard lock(store_->mutex);
            store_->install(std::move(r), lines);
        }
        store_->emit(lines);
    }
    {
        std::lock_guard lock(store_->mutex);
        store_->quitting = true;
    }
    tellHolders(true);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return flush(std::max(left, std::chrono::milliseconds(0)));
}

FileDefaults::QuitWrites FileDefaults::quitWrites() const {
    return QuitWrites(store_);
}

bool FileDefaults::QuitWrites::finish(std::chrono::steady_clock::time_point until) const {
    {
        std::lock_guard lock(store_->mutex);
        store_->quitting = true;
    }
    return store_->flushUntil(until);
}

void FileDefaults::QuitWrites::abandon() const {
    std::lock_guard lock(store_->temporaryMutex);
    store_->abandoned = true;
    if (!store_->temporary.empty()) ::unlink(store_->temporary.c_str());
}

bool FileDefaults::isReadable() const {
    std::lock_guard lock(store_->mutex);
    return store_->diskReadable;
}

bool FileDefaults::flush(std::chrono::milliseconds timeout) {
    return store_->flushUntil(std::chrono::steady_clock::now() + timeout);
}

bool FileDefaults::lastWriteSucceeded() const {
    std::lock_guard lock(store_->mutex);
    return store_->lastWriteOk;
}

std::string FileDefaults::problem() const {
    std::lock_guard lock(store_->mutex);
    return store_->writeProblem.empty() ? store_->readProblem : store_->writeProblem;
}

} // namespace qc
