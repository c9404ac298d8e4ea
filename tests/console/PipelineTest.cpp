#include "DispatcherTestSupport.h"

#include "support/QtPrinters.h"

using namespace vantle::test;

namespace {

class PipelineTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        DispatcherTest::SetUp();
        project.write(u"notes.txt"_qs, "urgent: call\nlater\nurgent: pay\nurgent: fix\n");
        project.write(u"a.txt"_qs, "a\n");
        project.write(u"b.md"_qs, "b\n");
        project.mkdir(u"docs"_qs);
    }
};

struct LineCase
{
    QString line;
    QString output; // the card's output; "" means the empty result
};

} // namespace

TEST_F(PipelineTest, stages_pipe_and_join_as_the_operators_say)
{
    const LineCase cases[] = {
        {u"ls | grep .txt"_qs, u"a.txt\nnotes.txt"_qs},
        {u"ls | wc -l"_qs, u"4"_qs},
        {u"grep urgent notes.txt | head -2"_qs, u"urgent: call\nurgent: pay"_qs},
        {u"echo hi | python3 x.py"_qs, u"python3: cannot read from a pipe here"_qs},
        {u"echo Error: broken && echo yes || echo no"_qs, u"no"_qs},
        {u"echo fine && echo yes || echo no"_qs, u"fine\nyes"_qs}, // only the last stage replaces
        {u"echo one; echo two"_qs, u"two"_qs},
        {u"echo one; echo two > t.txt"_qs, u"one"_qs},
        {u"echo a > /etc/x; echo b"_qs, u"b"_qs},
        {u"echo b; echo a > /etc/x"_qs, u"b\ncannot write outside the project"_qs},
        {u"grep zzz notes.txt && echo found"_qs, u"found"_qs},
        {u"> out1.txt | grep x"_qs, QString()},

        {u"cat nothing.txt && echo never"_qs, u"cat: nothing.txt: No such file or directory"_qs},
        {u"echo x | nosuchcmd"_qs, u"nosuchcmd: cannot read from a pipe here"_qs},
        {u"sort -r notes.txt | uniq -c | head -1"_qs, u"   1 urgent: pay"_qs},
        {u"echo 'a|b' | tr ab xy"_qs, u"'x|y'"_qs}, // echo keeps quote marks
        {u"echo *.txt | rev"_qs, u"txt.*"_qs}, // only filters see expanded words
        {u"grep -c urgent note*.txt | head -1"_qs, u"3"_qs}, // a filter reads its last (expanded) word's file
    };
    for (const LineCase &c : cases) {
        const ConsoleReply result = run(c.line);
        if (c.output.isEmpty()) {
            EXPECT_EQ(result, ConsoleReply()) << c.line.toStdString();
            continue;
        }
        ASSERT_EQ(result.parts.size(), 1) << c.line.toStdString();
        EXPECT_EQ(cardHeader(result), u"$ "_qs) << c.line.toStdString();
        EXPECT_EQ(cardOutput(result), c.output) << c.line.toStdString();
    }
    EXPECT_EQ(project.read(u"t.txt"_qs), "two\n");
    // An unreadable filter file runs the stage as an ordinary line (the shell's head here).
    EXPECT_TRUE(cardOutput(run(u"head -3 missing.txt | sort"_qs)).contains(u"missing.txt"_qs));
    EXPECT_FALSE(QFile::exists(u"/etc/x"_qs));
    EXPECT_FALSE(project.exists(u"out1.txt"_qs));
}

TEST_F(PipelineTest, redirects_write_inside_the_project_and_pass_text_on)
{
    // The card shows what cat printed; the redirect adds nothing.
    EXPECT_EQ(cardOutput(run(u"cat notes.txt | sort > sorted.txt"_qs)), project.read(u"notes.txt"_qs));
    EXPECT_EQ(project.read(u"sorted.txt"_qs), "later\nurgent: call\nurgent: fix\nurgent: pay\n");
    EXPECT_EQ(run(u"echo hi > out.txt"_qs), ConsoleReply());
    EXPECT_EQ(run(u"echo more >> out.txt"_qs), ConsoleReply());
    EXPECT_EQ(project.read(u"out.txt"_qs), "hi\nmore\n");
    // A redirect passes its text on to the next pipe stage.
    EXPECT_EQ(cardOutput(run(u"echo abc > copy.txt | rev"_qs)), u"cba"_qs);
    EXPECT_EQ(cardOutput(run(u"echo x > missing/dir/f.txt"_qs)).left(14), u"cannot write "_qs + project.path().left(1));
}

TEST_F(PipelineTest, one_card_for_ls_grep_redirect_and_cat)
{
    project.write(u"xray.txt"_qs, "");
    project.write(u"box.md"_qs, "");
    const ConsoleReply result = run(u"ls | grep x > out.txt && cat out.txt"_qs);
    ASSERT_EQ(result.parts.size(), 1);
    EXPECT_EQ(result.parts.first().kind, ReplyPart::Kind::card);
    EXPECT_EQ(cardOutput(result), u"a.txt\nbox.md\nnotes.txt\nxray.txt\n"_qs);
    EXPECT_EQ(project.read(u"out.txt"_qs), "a.txt\nbox.md\nnotes.txt\nxray.txt\n");
    // The piped text is what ls printed, not the card around it.
    EXPECT_EQ(cardOutput(run(u"ls | grep -c ls"_qs)), u"0"_qs);
}

TEST_F(PipelineTest, a_cd_stage_moves_later_stages)
{
    project.write(u"docs/readme.txt"_qs, "inside docs\n");
    EXPECT_EQ(cardOutput(run(u"cd docs && cat readme.txt"_qs)), u"inside docs\n"_qs);
    EXPECT_EQ(cardOutput(run(u"pwd"_qs)), project.path() + u"/docs"_qs);
    EXPECT_EQ(cardOutput(run(u"cd .. ; pwd"_qs)), project.path());
    EXPECT_EQ(cardOutput(run(u"cd .. ; pwd"_qs)), project.path());
    EXPECT_EQ(cardOutput(run(u"cd .. && pwd"_qs)),
              u"cd: ..: outside the project — the project folder is the top level (cd ~ to return)"_qs);
}

TEST_F(PipelineTest, shell_fallback_stages_run_inside_pipelines)
{
    EXPECT_EQ(cardOutput(run(u"printenv HOME | wc -l"_qs)), u"1"_qs);
    EXPECT_EQ(cardOutput(run(u"find . -name notes.txt | grep -c notes"_qs)), u"1"_qs);
}

TEST_F(PipelineTest, stop_ends_the_whole_line)
{
    // The first stage prints before it is stopped, so only the stop keeps the
    // "&&" stage from running; the ";" stage would run after any failure.
    QFuture<ConsoleReply> future = post(
        u"env sh -c 'echo one; touch started; exec tail -f /dev/null' && env sh -c 'touch second'; env sh -c 'touch third'"_qs);
    ASSERT_TRUE(waitUntil([&] { return project.exists(u"started"_qs); }, 30000));
    console().stop();
    // tail -f never ends by itself: only the stop can finish the line.
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000));
    EXPECT_EQ(cardOutput(future.result()), u"one\n"_qs);
    EXPECT_FALSE(project.exists(u"second"_qs));
    EXPECT_FALSE(project.exists(u"third"_qs));

    // The next line runs all of its stages again.
    EXPECT_EQ(runPlain(u"env sh -c 'touch second'; echo next"_qs), u"next"_qs);
    EXPECT_TRUE(project.exists(u"second"_qs));
}
