// The key reader over a pipe standing in for the terminal.
#include "term/key_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace vv::term {
namespace {

// Gives each test two fresh pipes: one carries typed bytes, the other stands for the signal pipe
// that can interrupt a wait for keys.
class KeyReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(input_), 0);
        ASSERT_EQ(pipe(wake_), 0);
    }
    void TearDown() override {
        // Skips ends a test has closed itself and set to -1.
        for (int fd : {input_[0], input_[1], wake_[0], wake_[1]})
            if (fd >= 0) close(fd);
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    KeyReader::Result next() { return reader_.next(wake_[0]); }

    // Starts at -1 so that TearDown closes nothing that SetUp failed to open.
    int input_[2] = {-1, -1};
    int wake_[2] = {-1, -1};
    // Built before SetUp has made the pipes, so each test assigns a reader on the real descriptor.
    KeyReader reader_{-1};
};

TEST_F(KeyReaderTest, KeysInOrderFromOneRead) {
    reader_ = KeyReader(input_[0]);
    // Four keys in six bytes: the middle three are one Up key, and the bytes left after each key
    // must survive until the next call.
    type("2\x1b[Ab\r");
    for (int expected : {0x0332, 0x4800, 0x3062, 0x1C0D}) {
        const auto r = next();
        ASSERT_EQ(r.event, KeyReader::Event::key);
        EXPECT_EQ(r.word, expected);
    }
}

TEST_F(KeyReaderTest, LoneEscIsAKeyWhenNothingFollows) {
    reader_ = KeyReader(input_[0]);
    // The write end stays open, so the reader gets no end of input to tell it that the ESC stands
    // alone.
    type("\x1b");
    const auto r = next();
    ASSERT_EQ(r.event, KeyReader::Event::key);
    EXPECT_EQ(r.word, 0x011B);
}

TEST_F(KeyReaderTest, UnknownSequencesAreSkipped) {
    reader_ = KeyReader(input_[0]);
    // The dropped sequence gives no event of its own; the same call goes on to the x.
    type("\x1b[200~x");
    const auto r = next();
    ASSERT_EQ(r.event, KeyReader::Event::key);
    EXPECT_EQ(r.word, 0x2D78);
}

TEST_F(KeyReaderTest, WakesForTheSignalPipeAndKeepsPendingBytes) {
    reader_ = KeyReader(input_[0]);
    ASSERT_EQ(write(wake_[1], "s", 1), 1);
    EXPECT_EQ(next().event, KeyReader::Event::wake);
    char drained;
    // The wake byte is still in the pipe after the event. It is drained here so that the next call
    // reports the key and not another wake.
    ASSERT_EQ(read(wake_[0], &drained, 1), 1);
    type("q");
    const auto r = next();
    ASSERT_EQ(r.event, KeyReader::Event::key);
    EXPECT_EQ(r.word, 0x1071);
}

TEST_F(KeyReaderTest, EndOfInputIsAClosedTerminal) {
    reader_ = KeyReader(input_[0]);
    type("\x1b[");
    close(input_[1]);
    // Marks the end as closed so that TearDown does not close it again.
    input_[1] = -1;
    // The cut sequence still gives its ESC, then the terminal is gone.
    auto r = next();
    ASSERT_EQ(r.event, KeyReader::Event::key);
    EXPECT_EQ(r.word, 0x011B);
    r = next();
    ASSERT_EQ(r.event, KeyReader::Event::key);
    EXPECT_EQ(r.word, 0x1A5B);  // '['
    EXPECT_EQ(next().event, KeyReader::Event::closed);
}

}  // namespace
}  // namespace vv::term
