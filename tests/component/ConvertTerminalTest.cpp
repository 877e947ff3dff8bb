// quorvex-convert's progress as a user sees it: in pseudo-terminals of 60 and 120 columns
// (no wrapped line, nothing stale left on the screen), into a pipe and on a dumb terminal
// (no escape codes), and as JSON lines for scripts.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ProgressView.h"
#include "TestSupport.h"

namespace qv::test {
namespace {

const std::string kProgram = QV_CONVERT_PROGRAM;

// Runs the program on a pseudo-terminal of `columns` with TERM set; all it wrote.
std::string RunOnTerminal(std::vector<std::string> args, int columns, const char* term,
                          int* status) {
  args.insert(args.begin(), kProgram);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = 40;
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", term, 1);
    execv(kProgram.c_str(), argv.data());
    _exit(127);
  }
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program's side is closed
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  int raw = 0;
  waitpid(pid, &raw, 0);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// The screen the output leaves, by the few controls the view uses (line up, clear line,
// carriage return, newline); a line longer than the terminal wraps as a terminal wraps it.
std::vector<std::string> Screen(const std::string& out, int columns) {
  std::vector<std::string> lines(1);
  std::size_t row = 0;
  auto next = [&] {
    if (++row == lines.size()) lines.emplace_back();
  };
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 4, "\x1b[1A") == 0) {
      row = row > 0 ? row - 1 : 0;
      i += 3;
    } else if (out.compare(i, 4, "\x1b[2K") == 0) {
      lines[row].clear();
      i += 3;
    } else if (out[i] == '\r') {
      // The view writes whole lines after a clear: a return starts the line over.
      if (i + 1 < out.size() && out[i + 1] == '\n') continue;
      lines[row].clear();
    } else if (out[i] == '\n') {
      next();
    } else {
      // One whole UTF-8 character; one that does not fit goes to the next row.
      std::size_t end = i + 1;
      while (end < out.size() && (static_cast<unsigned char>(out[end]) & 0xc0) == 0x80) ++end;
      const std::string character = out.substr(i, end - i);
      if (qv::cli::DisplayWidth(lines[row] + character) > columns) next();
      lines[row] += character;
      i = end - 1;
    }
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Every progress line written, without the controls.
std::vector<std::string> ProgressLines(const std::string& out) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b') {
      i += 3;
    } else if (out[i] == '\n') {
      if (line.find("%  00:") != std::string::npos) lines.push_back(line);
      line.clear();
    } else if (out[i] != '\r') {
      line += out[i];
    }
  }
  return lines;
}

TEST(ConvertTerminal, ProgressFitsTheTerminalAndLeavesNothingStale) {
  namespace fs = std::filesystem;
  const std::string dir = ScratchDir();
  // A long name with wide characters, so that the lines must be cut to fit.
  const std::string out = dir + "/一个很长的输出文件夹名称_a_rather_long_output_folder_name";
  for (int columns : {60, 120}) {
    SCOPED_TRACE(columns);
    fs::remove_all(out);
    int status = -1;
    const std::string text =
        RunOnTerminal({MediaPath("clip.mp4"), MediaPath("视频剪辑.mp4"), "--jobs", "2", "--set",
                       "re=1", "--vcodec", "mpeg4", "--acodec", "mp2", "-o", out},
                      columns, "xterm", &status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("\x1b[2K"), std::string::npos) << "redrawn in place";
    if (columns == 120) {
      EXPECT_NE(text.find("ETA"), std::string::npos) << text;
    }
    // Progress lines never wrap: the erase goes up exactly over them.
    const std::vector<std::string> progress = ProgressLines(text);
    EXPECT_GE(progress.size(), 2u) << text;
    for (const std::string& line : progress)
      EXPECT_LT(qv::cli::DisplayWidth(line), columns) << line;
    const std::vector<std::string> screen = Screen(text, columns);
    // What stays: each task's result and the summary, no progress line.
    std::string joined;
    for (const std::string& line : screen) {
      EXPECT_EQ(line.find("%  00:"), std::string::npos) << "stale progress line: " << line;
      joined += line + "\n";
    }
    EXPECT_NE(joined.find("[1] " + MediaPath("clip.mp4").substr(0, 20)), std::string::npos)
        << joined;
    EXPECT_NE(joined.find("[2] " + MediaPath("").substr(0, 20)), std::string::npos) << joined;
    EXPECT_NE(joined.find("quorvex-convert: done 2, failed 0 in "), std::string::npos) << joined;
    EXPECT_EQ(joined.find("fps   0"), std::string::npos) << joined;
  }
}

TEST(ConvertTerminal, APipeAndADumbTerminalGetPlainLines) {
  const std::string dir = ScratchDir();
  int status = -1;
  std::string text = RunCommand("'" + kProgram + "' '" + MediaPath("short.mp4") +
                                    "' --vcodec mpeg4 -o '" + dir + "/a.mkv' 2>&1 | cat",
                                &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_NE(text.find("[1] 100%  00:00:01.00"), std::string::npos) << text;
  // The last report of a task has the frames per second of the frames done.
  EXPECT_EQ(text.find("fps   0"), std::string::npos) << text;
  text = RunOnTerminal({MediaPath("short.mp4"), "--vcodec", "mpeg4", "-o", dir + "/b.mkv"}, 80,
                       "dumb", &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  // Quiet: nothing but what went wrong.
  text = RunOnTerminal(
      {MediaPath("short.mp4"), "--loglevel", "quiet", "--vcodec", "mpeg4", "-o", dir + "/c.mkv"},
      80, "xterm", &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_EQ(text, "");
  text = RunOnTerminal(
      {MediaPath("short.mp4"), "--no-progress", "--vcodec", "mpeg4", "-o", dir + "/d.mkv"}, 80,
      "xterm", &status);
  EXPECT_EQ(text.find("%  00:"), std::string::npos) << text;
  EXPECT_NE(text.find("done 1, failed 0"), std::string::npos) << text;
}

TEST(ConvertTerminal, JsonProgressForScripts) {
  const std::string dir = ScratchDir();
  int status = -1;
  // Standard output only: every line one JSON object with the fields, the last "done".
  const std::string check =
      "import json,sys\n"
      "rows=[json.loads(l) for l in sys.stdin]\n"
      "keys={'task','input','output','percent','out_time_us','fps','speed','state'}\n"
      "assert all(keys<=set(r) for r in rows if r['state']=='running'), rows\n"
      "assert rows[-1]['state']=='done' and rows[-1]['task']==1, rows\n"
      "assert any(r['state']=='running' and r['percent']==100.0 and r['fps']>0 for r in rows), "
      "rows\n"
      "print('ok', len(rows))\n";
  std::ofstream(dir + "/check.py") << check;
  std::string text = RunCommand("'" + kProgram + "' '" + MediaPath("short.mp4") +
                                    "' --progress-json --vcodec mpeg4 -o '" + dir +
                                    "/a.mkv' 2>/dev/null >'" + dir + "/progress.json'",
                                &status);
  EXPECT_EQ(status, 0) << text;
  text = RunCommand("python3 '" + dir + "/check.py' <'" + dir + "/progress.json' 2>&1", &status);
  EXPECT_EQ(status, 0) << text;
}

}  // namespace
}  // namespace qv::test
