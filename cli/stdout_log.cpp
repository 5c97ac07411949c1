#include "cli/stdout_log.h"

#include <cstdio>

#include "cli/progress_bar.h"
#include "link/log.h"

void logToStdout(ProgressBar* bar) {
  setLogSink([bar](const std::string& line) {
    if (bar) bar->hide();
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed per line: a reader of a pipe sees each line when it happens.
    std::fflush(stdout);
    if (bar) bar->show();
  });
}
