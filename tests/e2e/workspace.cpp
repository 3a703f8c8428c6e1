/*
 * Builds the files an end-to-end run starts from and the texts its result is compared with. The
 * fixture's SetUp fills a workspace through WriteConfig, WriteStandIn and SetupLine, and tests may
 * then overwrite any of these. The screen helpers read a tmux session without changing it.
 */
#include "e2e/workspace.h"

#include <sys/stat.h>

#include <cstdio>

#include "support/tmux_session.h"

namespace setupcnv::testing {

void Workspace::WriteConfig(std::string_view root_dir, std::string_view sub_dir, char default_code,
                            char alternate_code, std::int16_t stamp) const {
  std::string record(106, '\0');
  // Blanks are added first and the result cut, so short, empty and overlong names all fill exactly
  // 20 bytes and the record stays 106 long.
  record.replace(0, 20, std::string(root_dir).append(20, ' ').substr(0, 20));
  record.replace(20, 2, std::string(sub_dir).append(2, ' ').substr(0, 2));
  record[48] = default_code;
  record[49] = alternate_code;
  // Low byte first: 1996 is 0x07CC, so byte 88 gets CC and byte 89 gets 07.
  record[88] = static_cast<char>(stamp & 0xFF);
  record[89] = static_cast<char>((stamp >> 8) & 0xFF);
  Write("fwconfig.sys", record);
}

void Workspace::WriteStandIn() const {
  Write("flngwrks",
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > handoff-args.txt\n"
        "env > handoff-env.txt\n"
        "exit 42\n");
  chmod(HostPath("flngwrks").c_str(), 0755);
}

void WorkspaceTest::SetUp() {
  workspace_.WriteConfig("", "");
  if (main_program_ == MainProgram::kStandIn) workspace_.WriteStandIn();
  workspace_.Write("SETUP.TXT", SetupLine({{first_name_}}) + "\r\n");
}

std::string SetupLine(const SetupLineFields& fields) {
  std::string line;
  // Nine names of 17 columns make 153; padding to 216 and 14 columns of codes give 230. Missing
  // names become blanks.
  for (std::size_t k = 0; k < 9; ++k) {
    std::string name = k < fields.names.size() ? fields.names[k] : "";
    name.resize(17, ' ');
    line += name;
  }
  line.resize(216, ' ');
  line += fields.line_code1 + fields.line_code2 + fields.code_switch + fields.race_label +
          fields.race_number;
  return line;
}

std::string LineName(int run, int line) {
  char name[16];
  std::snprintf(name, sizeof name, "R%d L%06d", run, line);
  return name;
}

std::string ErrorLineOnScreen(int number) {
  return "Error  " + std::to_string(number) + "  occured please contact Support BBS";
}

std::string ErrorLine(int number) { return ErrorLineOnScreen(number) + " \n"; }

std::string CellText(const TmuxSession& tmux, int row, int column, int length) {
  CellGrid grid = tmux.Cells();
  std::string text;
  // Rows and columns count from 1, and cells beyond the grid read as blanks.
  for (int c = column; c < column + length; ++c)
    text += row <= static_cast<int>(grid.size()) && c <= static_cast<int>(grid[row - 1].size())
                ? grid[row - 1][c - 1].glyph
                : " ";
  return text;
}

std::string Dump(const TmuxSession& tmux) {
  std::string all;
  for (const auto& row : tmux.Screen()) all += row + "\n";
  return all;
}

}  // namespace setupcnv::testing
