/*
 * Runs all the download's file work on one worker: each public call posts a task and returns, so
 * checks, starts, readings and resets reach the session in the order they were asked for, never on
 * the caller's thread. The tasks read the armed flag only when they run, which is why a reading
 * queued behind a refused check is dropped. The path is the one value also read from other
 * threads, so it has its own mutex.
 */
#include "vdtr/remote_download.h"

#include <vector>

CRemoteDownload::CRemoteDownload(Prompter &prompter, std::string path)
    : m_session(prompter, path), m_path(std::move(path))
{
}

CRemoteDownload::~CRemoteDownload()
{
    m_worker.WaitUntilIdle();
}

std::string CRemoteDownload::path() const
{
    std::lock_guard lock(m_pathMutex);
    return m_path;
}

void CRemoteDownload::CheckAndStart(std::string path)
{
    m_worker.Post([this, path = std::move(path)] { checkAndStart(path); });
}

void CRemoteDownload::checkAndStart(const std::string &path)
{
    // A refused file leaves m_path and the session's path as they were; only the flag drops.
    if (!m_session.CheckAnalyzer(path)) {
        m_armed = false;
        if (disarmed)
            disarmed();
        return;
    }
    {
        std::lock_guard lock(m_pathMutex);
        m_path = path;
    }
    m_session.SetPath(path);
    if (fileChanged)
        fileChanged();
    // A file that cannot be prepared would take no reading: the download says so by
    // going off, as for a refused file.
    if (!m_session.Start()) {
        m_armed = false;
        if (disarmed)
            disarmed();
    }
}

void CRemoteDownload::OnAnalyzerInfo(const RemoteAnalyzerInfo &info)
{
    m_worker.Post([this, info] {
        m_session.SetAnalyzerInfo(info);
        // The session's own path is checked again, so a new analyzer can refuse a file the last
        // one took.
        if (m_armed)
            checkAndStart(m_session.path());
    });
}

void CRemoteDownload::OnReading(std::span<const std::uint8_t> body)
{
    // The task runs later, when the caller's span may no longer hold the bytes, so it carries its
    // own copy.
    m_worker.Post([this, bytes = std::vector<std::uint8_t>(body.begin(), body.end())] {
        if (m_armed)
            m_session.AddReading(bytes);
    });
}

void CRemoteDownload::OnDisconnect()
{
    m_worker.Post([this] { m_session.Reset(); });
}
