#pragma once
// The upload of a data-field document or a users document into the analyzer, without its
// window: the document becomes its image, which is programmed with R_REPROGRAM's erase,
// write and finish, in writes of at most 10000 bytes. CUploadDlg maps its widgets onto
// this object.
//
// What the analyzer cannot hold (more than 25 modes, a field of more than 311 entries,
// more than 100 users, no area for the image) is refused before anything is erased. An
// upload that fails after its erase leaves the area erased; the user uploads again.

#include "vdt/transfer/area_access.h"

#include <functional>

class CDocument;
class CSerialPort;
class Prompter;

// Results of an upload routine.
inline constexpr int kUploadDone = 1;
inline constexpr int kUploadFailed = 0;
inline constexpr int kUploadAbortedResult = 201;

struct UploadHooks {
    std::function<void(int maximum)> setRange;
    std::function<void(int position)> setPosition;
};

class CUserFilesUpload {
public:
    CUserFilesUpload(CSerialPort &port, Prompter &prompter);

    bool OnConnect();
    void OnDisconnect();

    // Kind 0: the document must be a data-field document. 1 on success, 0 or 201 aborted.
    int UploadDataFields(CDocument *document, const UploadHooks &hooks);
    // Kind 1: the document must be a users document; its users go in their list order.
    int UploadUsers(CDocument *document, const UploadHooks &hooks);

    AreaAccess &access() { return m_Access; }

private:
    int Program(std::uint32_t address, std::span<const std::uint8_t> data, int &position, const UploadHooks &hooks,
                std::uint8_t subCommand);

    CSerialPort &m_Port;
    Prompter &m_Prompter;
    AreaAccess m_Access;
};
