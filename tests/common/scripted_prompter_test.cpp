/*
 * Checks the scripted prompter's answers and record, and the in-memory settings profile's
 * defaults.
 */
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"

#include <gtest/gtest.h>

TEST(ScriptedPrompter, AnswersQuestionsFromTheScriptAndFlagsUnexpectedOnes)
{
    // Retry is the one scripted answer: the RetryCancel question gets it, while the YesNo question
    // gets No and is logged as unexpected.
    ScriptedPrompter prompter{PromptAnswer::Retry};
    prompter.show(PromptIcon::Error, "Unexpected Mode");
    EXPECT_EQ(prompter.ask(PromptIcon::Question, PromptButtons::RetryCancel, "again?"), PromptAnswer::Retry);
    EXPECT_TRUE(prompter.unexpected().empty());
    EXPECT_EQ(prompter.ask(PromptIcon::Question, PromptButtons::YesNo, "sure?"), PromptAnswer::No);
    ASSERT_EQ(prompter.unexpected().size(), 1u);
    // Shown messages and questions are both recorded, in order.
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Unexpected Mode", "again?", "sure?"}));
}

TEST(MemoryProfile, ReturnsDefaultsUntilSet)
{
    MemoryProfile profile;
    EXPECT_EQ(profile.getInt("General", "Language", 0), 0);
    EXPECT_EQ(profile.getString("Settings", "COMMPort", "COM1"), "COM1");
    profile.setInt("General", "Language", 1);
    profile.setString("Settings", "BaudRate", "115200");
    EXPECT_EQ(profile.getInt("General", "Language", 0), 1);
    // A value stored as a string is read back as an integer.
    EXPECT_EQ(profile.getInt("Settings", "BaudRate", 0), 115200);
    EXPECT_FALSE(profile.getBinary("Plot", "Colors").has_value());
}
