// The pages' side of the set-up: a page driver shows page sequences, the
// progress page of the copy, the version-conflict question, the pre-set-up
// progress and the message window. The set-up flow and the installation talk
// to the user only through it, so the wizard's windows and the unattended
// mode are two drivers of one flow.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "installer_common/nvStrUtils.h"

// Answers of the version-conflict question (keep the existing file: Yes).
enum class TConflictAnswer { Yes, YesToAll, No, NoToAll };

// What the copy thread shows on the progress page. Counters are written by
// the copy thread and read by the page; the action text goes under the lock.
struct TCopyStatus {
    std::atomic<uint64_t> FileDone{0};   // bytes of the current file done
    std::atomic<uint64_t> FileTotal{0};  // size of the current file
    std::atomic<uint64_t> AllDone{0};    // bytes of all files done
    std::atomic<uint64_t> AllTotal{0};   // grand total
    std::mutex Lock;                     // guards Action and ActionCount
    std::string Action;                  // "Extracting x..." (control 106)
    uint64_t ActionCount = 0;            // how many actions were shown so far

    void SetAction(const std::string& Text);
};

// Percent of Done in Total; a total of 0 shows 100 %.
int ProgressPercent(uint64_t Done, uint64_t Total);

// The copy as the progress page sees it.
class TCopyJob {
public:
    virtual ~TCopyJob() = default;
    // Starts (resumes) the copy thread; called when the page is initialised.
    virtual void Start() = 0;
    // The thread has posted Next: the page closes.
    virtual bool Finished() const = 0;
    // A cooperative pause: the thread stops at its next progress callback or
    // between files until resumed.
    virtual void SetPaused(bool Paused) = 0;
    // Sets the cancel flag; the thread stops after its current chunk.
    virtual void Cancel() = 0;
    virtual TCopyStatus& Progress() = 0;
};

class TPageDriver {
public:
    virtual ~TPageDriver() = default;
    // Shows the pages of Sequence; true when the last was left with Next.
    // An empty sequence succeeds at once.
    virtual bool RunSequence(const TStrings& Sequence) = 0;
    // Shows DLG_PROGRESS while the copy runs; returns when the job finished.
    // Cancel asks message 1 with the job paused and cancels on "Yes".
    virtual void RunProgressPage(TCopyJob& Job) = 0;
    // DLG_VERSIONCONFLICT for FileName in Folder (called on the UI thread).
    virtual TConflictAnswer AskVersionConflict(const std::string& FileName, const std::string& Folder) = 0;
    // DLG_PRESETUP: shown, moved to Percent, closed.
    virtual void PresetupShow() = 0;
    virtual void PresetupProgress(int Percent) = 0;
    virtual void PresetupClose() = 0;
};
