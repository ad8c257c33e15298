// The upload against the simulated analyzer over a pseudo-terminal: the frames on the wire
// byte for byte, the blocks of each part, what the dialog is told, retries, time-outs,
// cancel, refused images and a link that goes away. Which reply acknowledges which frame is
// tried in reply_matching_test.cpp.

#include "vdtp/firmware_upload.h"

#include "link/frame.h"

#include "upload_rig.h"

#include <filesystem>
#include <memory>

namespace {

// Bytes go low first: 0x10000 becomes 00 00 01 00, the order the erase data and reprogram frames
// use.
Bytes le32(std::uint32_t v)
{
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// A reprogram frame's body is the step byte, the address low first, then any data. The finish
// frame, with no data, comes to 14 bytes, so a write's data length is its frame size less 14.
Bytes reprogramFrame(std::uint8_t sequence, std::uint8_t sub, std::uint32_t address, const Bytes &data)
{
    Bytes body{sub};
    const auto a = le32(address);
    body.insert(body.end(), a.begin(), a.end());
    body.insert(body.end(), data.begin(), data.end());
    return encodeFrame(R_REPROGRAM, sequence, body);
}

} // namespace

TEST(FirmwareUpload, ASmallTixImageGoesOutFrameByFrame)
{
    UploadRig rig;
    const SimFirmwareImageSpec spec{"TIXV", "5.01", 0x00010000, 500, 0x00010004, 7};
    const auto image = firmwareImageBytes(spec);
    EXPECT_EQ(rig.run(rig.writeImage("tix.tvl", spec)), UPLOAD_DONE);
    // gtest evaluates the streamed text only when the expectation fails, so front() is reached
    // only when a prompt exists.
    EXPECT_TRUE(rig.prompter.prompts().empty()) << rig.prompter.texts().front();

    const auto frames = rig.requests();
    // Six frames: the connection check, the erase, three writes for 500 bytes in 230-byte TIX
    // blocks (230, 230, 40), and the finish.
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[0][0], R_CONNECTION_STATUS);
    // Every frame takes the next value of the sequence counter.
    const std::uint8_t first = frames[1][kFrameSequenceOffset];
    EXPECT_EQ(frames[0][kFrameSequenceOffset], std::uint8_t(first - 1));
    // The erase data is the tag reversed, then "5.01", then start 0x10000 low first, then end
    // 0x10000 + 500 - 1 = 0x101F3 low first as F3 01 01 00.
    const Bytes erase{'V', 'X', 'I', 'T', '5', '.', '0', '1', 0x00, 0x00, 0x01, 0x00, 0xF3, 0x01, 0x01, 0x00};
    // The erase goes to address 0; its data carries the range.
    EXPECT_EQ(frames[1], reprogramFrame(first, R_REPROGRAM_ERASE, 0, erase));
    EXPECT_EQ(frames[2], reprogramFrame(first + 1, R_REPROGRAM_WRITE, 0x10000, Bytes(image.begin(), image.begin() + 230)));
    EXPECT_EQ(frames[3],
              reprogramFrame(first + 2, R_REPROGRAM_WRITE, 0x10000 + 230, Bytes(image.begin() + 230, image.begin() + 460)));
    EXPECT_EQ(frames[4], reprogramFrame(first + 3, R_REPROGRAM_WRITE, 0x10000 + 460, Bytes(image.begin() + 460, image.end())));
    // The finish carries the header's finish value in the address field and no data.
    EXPECT_EQ(frames[5], reprogramFrame(first + 4, R_REPROGRAM_FINISH, 0x10004, {}));
    EXPECT_EQ(frames[5].size(), 14u);

    // The bar starts at 16 before the erase is acknowledged, advances before each write is,
    // and ends at size + 16; a TIX label keeps its start text until the success text.
    EXPECT_EQ(rig.observer.events, (std::vector<std::string>{"bar TIX 0..516", "label TIX Updating TIX....", "16", "246",
                                                             "476", "516", "label TIX TIX SUCCESSFULLY Updated",
                                                             "finished 0"}));
    // rig.part reports what the simulated analyzer took for a part: the written bytes must equal
    // the file's image, and field must match the four bytes after the tag.
    const auto tix = rig.part("TIX");
    EXPECT_TRUE(tix.finished);
    EXPECT_EQ(tix.image, image);
    EXPECT_EQ(tix.finishValue, 0x10004u);
    EXPECT_EQ(std::string(tix.field.begin(), tix.field.end()), "5.01");
}

TEST(FirmwareUpload, EachPartSendsItsOwnBlockSize)
{
    struct Case {
        const char *tag;
        const char *part;
        std::uint32_t size;
        std::vector<std::uint32_t> blocks;
    };
    // Sizes on and around the block boundaries: 230 and 68000 fill whole blocks with no empty
    // write after them, 461 and 68001 leave a one-byte tail, and 12345 = 5000 + 5000 + 2345.
    const Case cases[] = {
        {"TIXV", "TIX", 1, {1}},
        {"TIXV", "TIX", 230, {230}},
        {"TIXV", "TIX", 461, {230, 230, 1}},
        {"SH4V", "SH4", 34000, {34000}},
        {"SH4V", "SH4", 68000, {34000, 34000}},
        {"SH4V", "SH4", 68001, {34000, 34000, 1}},
        {"FPGV", "FPGA", 4999, {4999}},
        {"FPGV", "FPGA", 12345, {5000, 5000, 2345}},
    };
    // One rig serves every case; clearLog keeps each case's requests apart, and each spec gets a
    // different last value.
    UploadRig rig;
    std::uint8_t seed = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(formatText("%s %u", c.tag, c.size));
        rig.sim.clearLog();
        const SimFirmwareImageSpec spec{c.tag, "1.00", 0x00200000, c.size, 0x00200000, seed++};
        ASSERT_EQ(rig.run(rig.writeImage("image.tvl", spec)), UPLOAD_DONE);
        std::vector<std::uint32_t> blocks;
        for (const auto &frame : rig.requests(R_REPROGRAM)) {
            // Byte 6 of a reprogram frame is its step byte, and only writes count as blocks.
            if (frame[6] == R_REPROGRAM_WRITE)
                blocks.push_back(std::uint32_t(frame.size() - 14));
        }
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(rig.part(c.part).image, firmwareImageBytes(spec));
        // The bar's count ends at the image size plus 16, as in the TIX trace above.
        EXPECT_EQ(rig.upload->progressCount(), c.size + 16u);
    }
}

TEST(FirmwareUpload, FlashPartsShowTheirUpdatingTextOnceErased)
{
    UploadRig rig;
    // 40000 SH4 bytes make one 34000-byte block and a 6000-byte tail, hence 34016 and then 40016.
    ASSERT_EQ(rig.run(rig.writeImage("sh4.tvl", {"SH4V", "5.01", 0x00100000, 40000, 0x00100000, 2})), UPLOAD_DONE);
    EXPECT_EQ(rig.observer.events,
              (std::vector<std::string>{"bar SH4 0..40016", "label SH4 Erasing Flash....", "16", "label SH4 Updating SH4....",
                                        "34016", "40016", "label SH4 SH4 SUCCESSFULLY Updated", "finished 0"}));
}

TEST(FirmwareUpload, FailedRepliesAreRetriedAndTheNinthAsks)
{
    // The trailing blanks and the empty line are part of the expected text and must stay byte for
    // byte.
    const std::string commandFailed = "Command Failed 9 times\n Do you want to resend again...   \n\nCancel will Abort";
    const SimFirmwareImageSpec spec{"TIXV", "5.01", 0x00010000, 300, 0x00010000, 4};
    {
        SCOPED_TRACE("eight failed tries in a row: no prompt");
        UploadRig rig;
        // Five failed and three bad-checksum replies to the erase make eight failures of either
        // kind, so the ninth erase goes through without a prompt. The 300 bytes then take two
        // writes, 230 and 70.
        rig.sim.injectFault({SimFaultKind::Fail, 5, 0, R_REPROGRAM});
        rig.sim.injectFault({SimFaultKind::BadChecksum, 3, 0, R_REPROGRAM});
        EXPECT_EQ(rig.run(rig.writeImage("tix.tvl", spec)), UPLOAD_DONE);
        EXPECT_TRUE(rig.prompter.prompts().empty());
        std::vector<std::uint8_t> steps(9, R_REPROGRAM_ERASE);
        steps.insert(steps.end(), {R_REPROGRAM_WRITE, R_REPROGRAM_WRITE, R_REPROGRAM_FINISH});
        EXPECT_EQ(rig.reprogramSteps(), steps);
    }
    {
        SCOPED_TRACE("the ninth asks; Retry counts from 0 again");
        UploadRig rig;
        // With 17 failures, the ninth brings the prompt and Retry starts the count again at 0. The
        // eight after it stay one short of a second prompt.
        rig.sim.injectFault({SimFaultKind::Fail, 9 + 8, 0, R_REPROGRAM});
        rig.prompter.answer(PromptAnswer::Retry);
        EXPECT_EQ(rig.run(rig.writeImage("tix.tvl", spec)), UPLOAD_DONE);
        ASSERT_EQ(rig.prompter.prompts().size(), 1u);
        EXPECT_EQ(rig.prompter.prompts()[0].text, commandFailed);
        EXPECT_EQ(rig.prompter.prompts()[0].caption, "Command Failed");
        EXPECT_EQ(rig.prompter.prompts()[0].buttons, PromptButtons::RetryCancel);
    }
    {
        SCOPED_TRACE("the ninth asks; Cancel ends with nothing more sent");
        UploadRig rig;
        // Exactly nine failures: the prompt comes after the ninth erase, and Cancel stops before
        // any write or finish frame.
        rig.sim.injectFault({SimFaultKind::Fail, 9, 0, R_REPROGRAM});
        rig.prompter.answer(PromptAnswer::Cancel);
        EXPECT_EQ(rig.run(rig.writeImage("tix.tvl", spec)), UPLOAD_NOT_CONNECTED);
        EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{commandFailed});
        EXPECT_EQ(rig.reprogramSteps(), std::vector<std::uint8_t>(9, R_REPROGRAM_ERASE));
        EXPECT_EQ(rig.observer.events.back(), "finished 102");
        EXPECT_FALSE(rig.part("TIX").finished);
    }
}

TEST(FirmwareUpload, TimeOutsAskEachTimeAndNeitherCountNorReset)
{
    const SimFirmwareImageSpec spec{"TIXV", "5.01", 0x00010000, 300, 0x00010000, 5};
    const std::string notReady = "Hardware not ready";
    // The upload's own reply time-out (the main window's hidden setting), short enough for
    // the silent tries to run out; the connection check before it keeps its own.
    constexpr int kReplyTimeoutMs = 400;
    {
        SCOPED_TRACE("four failures, a time-out, four failures: eight, no Command Failed");
        UploadRig rig;
        // A time-out between two runs of four failures prompts "Hardware not ready" once. The
        // eight failures stay below the ninth, so no "Command Failed" follows.
        rig.sim.injectFault({SimFaultKind::Fail, 4, 0, R_REPROGRAM});
        rig.sim.injectFault({SimFaultKind::NoReply, 1, 0, R_REPROGRAM});
        rig.sim.injectFault({SimFaultKind::Fail, 4, 0, R_REPROGRAM});
        rig.prompter.answer(PromptAnswer::Retry);
        EXPECT_EQ(rig.run(rig.writeImage("tix.tvl", spec), kReplyTimeoutMs), UPLOAD_DONE);
        ASSERT_EQ(rig.prompter.prompts().size(), 1u);
        EXPECT_EQ(rig.prompter.prompts()[0].text, notReady);
        EXPECT_EQ(rig.prompter.prompts()[0].caption, "VORNA Data Transfer");
        EXPECT_EQ(rig.prompter.prompts()[0].icon, PromptIcon::Question);
    }
    {
        SCOPED_TRACE("five failures, a time-out, four failures: the ninth asks");
        UploadRig rig;
        // Five failures before the time-out and four after make nine, so the count went on across
        // the time-out and "Command Failed" follows its prompt. Had the time-out reset the count,
        // only four would remain.
        rig.sim.injectFault({SimFaultKind::Fail, 5, 0, R_REPROGRAM});
        rig.sim.injectFault({SimFaultKind::NoReply, 1, 0, R_REPROGRAM});
        rig.sim.injectFault({SimFaultKind::Fail, 4, 0, R_REPROGRAM});
        rig.prompter.answer(PromptAnswer::Retry);
        rig.prompter.answer(PromptAnswer::Retry);
        EXPECT_EQ(rig.run(rig.writeImage("tix.tvl", spec), kReplyTimeoutMs), UPLOAD_DONE);
        ASSERT_EQ(rig.prompter.prompts().size(), 2u);
        EXPECT_EQ(rig.prompter.prompts()[0].text, notReady);
        EXPECT_EQ(rig.prompter.prompts()[1].caption, "Command Failed");
    }
    {
        SCOPED_TRACE("Cancel at a time-out ends with 104 and no finish frame");
        UploadRig rig;
        // The erase's only time-out is answered with Cancel, so no write and no finish frame go
        // out.
        rig.sim.injectFault({SimFaultKind::NoReply, 1, 0, R_REPROGRAM});
        rig.prompter.answer(PromptAnswer::Cancel);
        EXPECT_EQ(rig.run(rig.writeImage("tix.tvl", spec), kReplyTimeoutMs), UPLOAD_TIMEOUT_CANCELLED);
        EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{notReady});
        EXPECT_EQ(rig.reprogramSteps(), std::vector<std::uint8_t>{R_REPROGRAM_ERASE});
    }
}

TEST(FirmwareUpload, RefusedImagesSendNothing)
{
    UploadRig rig;
    auto good = buildFirmwareImage({"TIXV", "5.01", 0x00010000, 100, 0x00010000, 1});
    auto badCheck = good;
    // Byte 33 is the second check character. Setting it to '0', or to '1' when it already is '0',
    // always changes it.
    badCheck[33] = badCheck[33] == '0' ? '1' : '0';
    auto shortFile = good;
    // Dropping the last byte leaves 99 of the 100 image bytes.
    shortFile.pop_back();
    struct Case {
        const char *what;
        std::string path;
        int result;
        std::string message;
    };
    const Case cases[] = {
        {"check byte", rig.writeFile("bad-check.tvl", badCheck), UPLOAD_BAD_HEADER, "Corrupt Signature"},
        {"unknown part", rig.writeImage("other.tvl", {"XYZV", "5.01", 0x10000, 100, 0x10000, 1}), UPLOAD_BAD_HEADER,
         "The firmware image is for an unknown part (\"XYZV\").\nImages for TIX, SH4 and FPGA can be uploaded."},
        {"short file", rig.writeFile("short.tvl", shortFile), UPLOAD_BAD_HEADER,
         "The firmware image is incomplete.\nIts header names 100 image bytes; the file holds 99."},
        {"no file", rig.dir.file("missing.tvl").string(), UPLOAD_FILE_FAILED, "Error Opening File"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The log and the prompts are cleared so that each case sees only its own.
        rig.sim.clearLog();
        rig.prompter.clear();
        EXPECT_EQ(rig.run(c.path), c.result);
        EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(rig.requests().size(), 1u) << "only the connection check";
        // No bar or label events come before the finish; the observer hears only the result, so
        // the file is judged after the connection check and before any reprogram frame.
        EXPECT_EQ(rig.observer.events, std::vector<std::string>{formatText("finished %d", c.result)});
    }
}

TEST(FirmwareUpload, AFailedConnectionCheckEndsBeforeTheImageIsOpened)
{
    UploadRig rig;
    // With no reply to the connection check, the upload ends on "Hardware not responding". The
    // path does not exist, yet no "Error Opening File" appears, so the file is never opened.
    rig.sim.injectFault({SimFaultKind::NoReply, 1, 0, R_CONNECTION_STATUS});
    rig.shortenTimeOuts(0.1);
    EXPECT_EQ(rig.run(rig.dir.file("not-there.tvl").string()), UPLOAD_NOT_CONNECTED);
    EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"Hardware not responding"});

    // An R_FAIL answer to the check lets the upload go on.
    rig.prompter.clear();
    rig.sim.injectFault({SimFaultKind::Fail, 1, 0, R_CONNECTION_STATUS});
    EXPECT_EQ(rig.run(rig.writeImage("tix.tvl", {"TIXV", "5.01", 0x10000, 10, 0x10000, 1})), UPLOAD_DONE);
    EXPECT_TRUE(rig.prompter.prompts().empty());
}

TEST(FirmwareUpload, CancelIsSeenBeforeTheNextFrame)
{
    // 12000 FPGA bytes make three writes: 5000, 5000 and 2000.
    const SimFirmwareImageSpec spec{"FPGV", "2.01", 0x00200000, 12000, 0x00000001, 6};
    {
        SCOPED_TRACE("while the first write is outstanding: nothing more is sent");
        UploadRig rig;
        rig.start(rig.writeImage("fpga.tvl", spec));
        // A count above 16 means the erase was acknowledged and the first write is outstanding,
        // since the bar advances before each write is acknowledged.
        rig.runUntil([&] { return rig.upload->progressCount() > 16; });
        rig.upload->Cancel();
        // Cancel here ends with UPLOAD_NOT_CONNECTED, no prompt and the part not finished.
        EXPECT_EQ(rig.finish(), UPLOAD_NOT_CONNECTED);
        EXPECT_EQ(rig.reprogramSteps(), (std::vector<std::uint8_t>{R_REPROGRAM_ERASE, R_REPROGRAM_WRITE}));
        EXPECT_FALSE(rig.part("FPGA").finished);
        EXPECT_TRUE(rig.prompter.prompts().empty());
    }
    {
        SCOPED_TRACE("while the finish frame is outstanding: the upload is done");
        UploadRig rig;
        rig.start(rig.writeImage("fpga.tvl", spec));
        // Each frame sent starts the reply timer: the check, the erase, three writes, the finish.
        rig.runUntil([&] { return rig.loop.timerStarts() == 6; });
        rig.upload->Cancel();
        // Once the finish frame has gone out, Cancel no longer stops the upload: the finish's
        // reply completes it.
        EXPECT_EQ(rig.finish(), UPLOAD_DONE);
        EXPECT_TRUE(rig.part("FPGA").finished);
    }
}

TEST(FirmwareUpload, RepliesNeedNotEchoTheSequenceByte)
{
    UploadRig rig;
    // The fault's count of 100 covers every reply here, each carrying a sequence byte other than
    // its frame's; the upload still takes each one as that frame's reply.
    rig.sim.injectFault({SimFaultKind::OtherSequence, 100});
    // The line is let go quiet for a reply's time after the finish: a short one.
    EXPECT_EQ(rig.run(rig.writeImage("tix.tvl", {"TIXV", "5.01", 0x10000, 500, 0x10000, 2}), 2000), UPLOAD_DONE);
    EXPECT_TRUE(rig.prompter.prompts().empty()) << rig.prompter.texts().front();
    EXPECT_TRUE(rig.part("TIX").finished);
    // Six requests are the check, the erase, writes of 230, 230 and 40, and the finish; none is
    // resent.
    EXPECT_EQ(rig.requests().size(), 6u) << "each frame once";
}

TEST(FirmwareUpload, ALinkThatFailsOrAFileThatShrinksEndsTheUpload)
{
    // 100000 SH4 bytes make writes of 34000, 34000 and 32000.
    const SimFirmwareImageSpec spec{"SH4V", "5.01", 0x00100000, 100000, 0x00100000, 8};
    {
        SCOPED_TRACE("the analyzer goes away");
        UploadRig rig;
        rig.start(rig.writeImage("sh4.tvl", spec));
        rig.runUntil([&] { return rig.upload->progressCount() > 16; });
        // Stopping the simulator while the first write is outstanding ends the upload as not
        // connected, with no prompt and no finish frame.
        rig.sim.stop();
        EXPECT_EQ(rig.finish(), UPLOAD_NOT_CONNECTED);
        EXPECT_TRUE(rig.prompter.prompts().empty()) << rig.prompter.texts().front();
        for (auto step : rig.reprogramSteps())
            EXPECT_NE(step, R_REPROGRAM_FINISH);
    }
    {
        SCOPED_TRACE("the image file is cut short during the upload");
        UploadRig rig;
        const auto path = rig.writeImage("sh4.tvl", spec);
        rig.start(path);
        rig.runUntil([&] { return rig.upload->progressCount() > 16; });
        // The file is cut to the header plus 50000 image bytes. The first block, bytes 0 to 33999,
        // has already gone out, but the second needs bytes up to 67999, so reading it fails and
        // only one write is ever sent.
        std::filesystem::resize_file(path, 34 + 50000);
        EXPECT_EQ(rig.finish(), UPLOAD_FILE_FAILED);
        EXPECT_EQ(rig.prompter.texts(),
                  std::vector<std::string>{"Error Reading File\nThe image file could not be read to its end."});
        EXPECT_EQ(rig.reprogramSteps(), (std::vector<std::uint8_t>{R_REPROGRAM_ERASE, R_REPROGRAM_WRITE}));
    }
}
