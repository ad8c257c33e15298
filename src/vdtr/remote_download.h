#pragma once
// The download to a reading file as the remote control runs it: the armed flag (the
// Download button), the reading file (CDownloadSession) and the one worker that does all
// of its file work in the order it was asked for. The GUI arms, disarms and chooses files;
// the receive thread hands over what the analyzer sends; neither waits for the file.
//
// A reading is written only when the download is armed at the moment the worker comes to
// it and the file is started: a reading that follows a refused file is dropped, never
// written into the file that was used before.

#include "vdtr/download_session.h"
#include "vdtr/download_worker.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <span>
#include <string>

class CRemoteDownload {
public:
    // `prompter` is called from the worker thread.
    CRemoteDownload(Prompter &prompter, std::string path);
    // Finishes the file work already asked for.
    ~CRemoteDownload();

    bool armed() const { return m_armed; }
    void SetArmed(bool armed) { m_armed = armed; }
    bool started() const { return m_session.started(); }
    // The file the download writes to, or last tried to start.
    std::string path() const;
    void SetSaveToCsv(bool on) { m_session.SetSaveToCsv(on); }

    // Checks the file against the connected analyzer: when it may take its readings it
    // becomes the download's file and is started; when not, or when it cannot be
    // started, the download is disarmed.
    void CheckAndStart(std::string path);
    // The analyzer's information: kept for the file's header; while armed, the download's
    // file is checked and started again for this analyzer.
    void OnAnalyzerInfo(const RemoteAnalyzerInfo &info);
    // One reading body, as the analyzer sent it.
    void OnReading(std::span<const std::uint8_t> body);
    // The port closed: the download forgets the analyzer and must be started again.
    void OnDisconnect();

    // Called on the worker when a check refused the file, or it could not be started, and
    // the download was disarmed.
    std::function<void()> disarmed;
    // Called on the worker when a checked file became the download's (path() names it).
    std::function<void()> fileChanged;

    // Returns once the work asked for so far is done (tests; closing).
    void WaitUntilIdle() { m_worker.WaitUntilIdle(); }
    // The file itself: set its hooks before the first call above, look at it when idle.
    CDownloadSession &session() { return m_session; }

private:
    void checkAndStart(const std::string &path);

    CDownloadSession m_session;
    std::atomic<bool> m_armed{false};
    mutable std::mutex m_pathMutex;
    std::string m_path;
    // Declared last: it ends (finishing its tasks) before what they use goes.
    CDownloadWorker m_worker;
};
