// VDT's data-field and users transfers against the simulated analyzer on a line of 115200
// baud both ways (its replies and the program's frames take the line's time): the upload
// and the download of a data-field image of about 100 KB and of a users image of 100
// users. Each prints the image bytes moved per second as a share of the line. Target: at
// least 0.95 for the data fields; 0.9 for the users, whose image is so small (under 7 KB)
// that the frames around it (area look-up, erase, finish, their replies) take more than a
// twentieth of the line's time.

#include "analyzer_sim/sim_images.h"
#include "bench_line.h"
#include "link/serial_port.h"
#include "support/temp_dir.h"
#include "vdt/config/user_doc.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/transfer/user_files_download.h"
#include "vdt/transfer/user_files_upload.h"

#include <functional>
#include <string>

namespace {

constexpr std::uint8_t kDataFieldArea = 5;
constexpr std::uint8_t kUsersArea = 10;
constexpr char kKey[] = "Bench-Key";

// Ten modes of three fields with a hundred entries each: about 97 KB of image (one mode of
// one field with five entries on a quick run).
SimDataFieldSpec plantSpec()
{
    SimDataFieldSpec spec;
    spec.name = "Plant.vdf";
    const int modes = bench::fullOrQuick(10, 1);
    const int fields = bench::fullOrQuick(3, 1);
    const int entries = bench::fullOrQuick(100, 5);
    for (int m = 0; m < modes; ++m) {
        SimDataFieldSpec::Mode mode{"Mode" + std::to_string(m), 1, {}};
        for (int f = 0; f < fields; ++f) {
            SimDataFieldSpec::Field field;
            field.name = "Field" + std::to_string(f);
            for (int e = 0; e < entries; ++e)
                field.entries.push_back("Entry " + std::to_string(m) + "-" + std::to_string(f) + "-" + std::to_string(e));
            mode.fields.push_back(std::move(field));
        }
        spec.modes.push_back(std::move(mode));
    }
    return spec;
}

double timed(const std::function<bool()> &transfer, bool &ok)
{
    const auto start = bench::Clock::now();
    ok = transfer() && ok;
    return bench::seconds(bench::Clock::now() - start);
}

} // namespace

int main()
{
    // The analyzer holds the plant's data fields, and a users image under the key the
    // uploaded users file carries (it takes users only under its own key).
    SimScenario scenario = defaultScenario(AnalyzerGeneration::V5_0);
    const std::uint32_t fieldsBase = scenario.state.findAreaByType(kDataFieldArea)->address;
    const auto fieldsImage = buildDataFieldImage(plantSpec(), fieldsBase);
    SimUsersSpec before;
    before.name = "Bench.vdu";
    before.key = kKey;
    before.security = 1;
    if (!scenario.state.placeImage(kDataFieldArea, fieldsImage)
        || !scenario.state.placeImage(kUsersArea, buildUsersImage(before))) {
        std::fprintf(stderr, "the analyzer has no room for the images\n");
        return 1;
    }
    const auto sim = bench::startAnalyzerOnTheLine(std::move(scenario));
    if (!sim)
        return 1;
    const auto areaUsed = [&sim](std::uint8_t type) {
        return sim->withState([type](SimState &s) { return std::size_t(s.findAreaByType(type)->used); });
    };

    ScriptedPrompter prompter;
    CSerialPort port;
    port.SetPortName(sim->devicePath());
    port.setBaudRate(bench::kLineBaud);
    CUserFilesUpload upload(port, prompter);
    CUserFilesDownload download(port, prompter);
    TempDir dir;
    bool ok = upload.OnConnect();

    // The data fields come down into a file, and that file goes back up.
    const double fieldsDown = timed(
        [&] { return download.DownloadDataFields(dir.path().string(), {}) == kUserFilesDownloaded; }, ok);
    CVDFDoc fields(prompter);
    ok = ok && fields.OnOpenDocument(download.m_strPath);
    const double fieldsUp = timed([&] { return upload.UploadDataFields(&fields, {}) == kUploadDone; }, ok);
    ok = ok && areaUsed(kDataFieldArea) == fieldsImage.size();

    CUserDoc shift(prompter);
    shift.OnNewDocument({kKey, false});
    shift.SetTitle("Bench.vdu");
    for (int i = 0, users = bench::fullOrQuick(100, 5); i < users; ++i) {
        USER_INFO user;
        user.name = "user" + std::to_string(i);
        user.password = std::to_string(1000 + i);
        shift.AddUser(user);
    }
    const double usersUp = timed([&] { return upload.UploadUsers(&shift, {}) == kUploadDone; }, ok);
    const std::size_t usersBytes = areaUsed(kUsersArea);
    UserFilesDownloadHooks hooks;
    hooks.askPassword = [] { return std::optional<std::string>(kKey); };
    const double usersDown =
        timed([&] { return download.DownloadUsers(dir.path().string(), hooks) == kUserFilesDownloaded; }, ok);
    port.Close(prompter);
    sim->stop();
    if (!ok || !prompter.prompts().empty())
        return bench::transferFailed("a data-field or users transfer", prompter);

    bool within = bench::reportLineShare("data-field download", fieldsImage.size(), fieldsDown, 0.95);
    within &= bench::reportLineShare("data-field upload", fieldsImage.size(), fieldsUp, 0.95);
    within &= bench::reportLineShare("users upload", usersBytes, usersUp, 0.9);
    within &= bench::reportLineShare("users download", usersBytes, usersDown, 0.9);
    return bench::verdict(within);
}
