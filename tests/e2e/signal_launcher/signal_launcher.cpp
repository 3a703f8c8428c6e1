// Starts a program with some signals ignored and some blocked, as a parent
// such as nohup or a job-control shell may leave them:
//
//   signal_launcher IGNORED BLOCKED PROGRAM [ARGUMENT...]
//
// IGNORED and BLOCKED are comma-separated signal numbers, or "-" for none.

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<int> SignalNumbers(const std::string& list) {
  std::vector<int> numbers;
  if (list == "-") return numbers;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');) numbers.push_back(std::stoi(item));
  return numbers;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: signal_launcher IGNORED BLOCKED PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  for (int number : SignalNumbers(argv[1])) std::signal(number, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int number : SignalNumbers(argv[2])) sigaddset(&blocked, number);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
  execv(argv[3], argv + 3);
  std::perror(argv[3]);
  return 127;
}
