#pragma once

#include "adapters/posix/DefaultsDocument.h"
#include "platform/Defaults.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qc {

struct FileDefaultsOptions {
    // Receives one line for each problem: the file cannot be read (the store then runs on defaults in
    // memory and writes nothing over it) or cannot be written. Said once until the problem clears; the
    // line names the path and the reason, never a stored value. Called on the caller's thread or on the
    // writer thread. Empty: the line goes to stderr.
    std::function<void(const std::string& line)> report;
    // Changes that arrive within this long of the first one not yet written go to disk in one write.
    std::chrono::milliseconds coalesce{50};
    // A file that does not parse may be caught half-rewritten (an editor or a sync client writing it in
    // place): at the start and before a write it is read again after each of these waits before it
    // counts as unreadable.
    std::vector<std::chrono::milliseconds> rereadWaits{
        std::chrono::milliseconds(20), std::chrono::milliseconds(80), std::chrono::milliseconds(200)};
    // After those, a file that is still changing, or was changed less than `quietPeriod` ago (its
    // writer may have paused in the middle: a sync client, a slow disk), is read again every
    // `settlePoll` until it parses or is quiet, for at most `settleLimit` of waits in all.
    std::chrono::milliseconds quietPeriod{2000};
    std::chrono::milliseconds settlePoll{250};
    std::chrono::milliseconds settleLimit{3000};
    // A write that found the file still being written after all that is tried again this much later.
    std::chrono::milliseconds retryDelay{1000};
    // How such a wait is spent; empty: the thread sleeps. Called on the constructing, the writer or (at
    // quit) the main thread.
    std::function<void(std::chrono::milliseconds)> pause;
};

// The user's defaults in one JSON file ($XDG_CONFIG_HOME/quietcurtain/defaults.json by default),
// which other processes (a second instance, a text editor, a dotfiles manager) may change too.
//
// Reads never touch the disk: they see the file as it was at the last refresh() or write, and the
// owner's main loop calls refresh() once per turn to take in other writers' changes. A change is
// applied in memory at once and written by a thread of the store's own, which merges it into the
// file's current content under a lock (flock on "<file>.lock"), so that two writers never lose each
// other's keys and values of shapes this program does not write are kept byte for byte. The file is
// replaced atomically (a temporary file of this writer's own beside it, fsync, rename, fsync of the
// folder), so a kill at any moment leaves the old content or the new. A symlinked file stays a link:
// the write goes to its target.
//
// The file is only read when it is a regular file of at most 64 MB, opened without blocking. Nothing is
// written over a file that is not valid JSON (after the waits above): a hand edit not finished yet, or
// another program that paused in the middle of a rewrite. Changes wait in memory meanwhile, and once
// the file reads again they are merged into it: a key the file now holds otherwise than when it was
// last read was edited there, later than any change of it made meanwhile, and keeps the file's value;
// every other change is written. At quit (flushAtQuit) a file that still does not parse is kept as
// "<file>.unreadable" and the settings written in its place. Once the file has been read, a version
// that cannot be read never replaces what was read: reads go on showing it, and the quit's write puts
// it, with the changes, in place of the unreadable one. A write never replaces a file that changed
// after it was read for that write: it reads it again.
//
// While the store cannot read (isReadable() false), those who hold edits back are told through
// heldEditsDue: at the first refresh() that finds it readable again, and from flushAtQuit().
class FileDefaults final : public Defaults {
    struct Store;

public:
    explicit FileDefaults(std::string path, FileDefaultsOptions options = {});
    // Writes what is pending, waiting at most a few seconds; changes held for a file that does not
    // parse stay unwritten (only flushAtQuit writes over such a file).
    ~FileDefaults() override;
    FileDefaults(const FileDefaults&) = delete;
    FileDefaults& operator=(const FileDefaults&) = delete;

    static std::string defaultPath();

    std::optional<DefaultsValue> value(const std::string& key) const override;
    void set(const std::string& key, DefaultsValue value) override;
    void remove(const std::string& key) override;
    // False while the store has never been able to read its file and runs on defaults.
    bool isReadable() const override;

    // Reads the file again if another writer changed it since it was last read or written: one stat
    // when it did not. Reads in between see the file as it was. Called on the owner's thread, which
    // it tells of held edits that are due.
    void refresh();

    // Writes every change made so far without waiting for more, and waits until it is on disk or the
    // timeout has passed. True when every change made before the call is on disk.
    bool flush(std::chrono::milliseconds timeout);
    // The flush at quit, on the owner's thread: a file that cannot be read is first waited for (within
    // `othersLimit`; half the time when not given) while another program is still writing it, then the
    // held edits are asked for and everything is flushed, a file that still does not parse kept aside.
    bool flushAtQuit(std::chrono::milliseconds timeout);
    bool flushAtQuit(std::chrono::milliseconds timeout, std::chrono::milliseconds othersLimit);

    // What a quit that must end the process needs of the store: usable on any thread, and after the
    // store itself is gone (the writer thread may outlive it).
    class QuitWrites {
    public:
        // Asks for every change made so far to be written (as at quit: a file that does not parse is
        // kept aside) and waits until it is on disk or `until`; true when it is.
        bool finish(std::chrono::steady_clock::time_point until) const;
        // For a process about to end, whether or not a write is under way: removes the temporary file
        // of the write under way, so that the settings file keeps its old content whole and nothing is
        // left beside it, and lets the store make no other.
        void abandon() const;

    private:
        friend class FileDefaults;
        explicit QuitWrites(std::shared_ptr<Store> store) : store_(std::move(store)) {}
        std::shared_ptr<Store> store_;
    };
    QuitWrites quitWrites() const;

    const std::string& path() const { return path_; }
    // False after a write that could not reach the disk (the value is still kept in memory, and
    // written at the next change or flush).
    bool lastWriteSucceeded() const;
    // The line last reported for a problem that has not cleared; empty when the file reads and writes.
    std::string problem() const;

private:
    std::string path_;
    // Tells the holders of edits that they are due; `readableTold_` is whether the store read then.
    void tellHolders(bool atQuit);

    std::shared_ptr<Store> store_; // shared with the writer thread, which may outlive a stuck quit
    bool readableTold_ = true;
    std::thread writer_;
};

} // namespace qc
