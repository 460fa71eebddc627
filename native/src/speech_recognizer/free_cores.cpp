/*
 * Turns two readings of /proc/stat into the thread count of the next run. A look sums the busy
 * ticks of the cores in the process's affinity, converts them to seconds and pairs them with the
 * process's own CPU time; the growth between two looks, less the own part, is what other programs
 * used. The constructor takes the first look, and a later one replaces it only when it succeeds,
 * so a failed read keeps both the old baseline and the old count.
 */
#include "free_cores.h"

#include "call_shape.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tessivo::speech_recognizer {

namespace {

// Fields after the name: user nice system idle iowait irq softirq steal (guest time is in user).
constexpr std::size_t IDLE = 3;
constexpr std::size_t IOWAIT = 4;
constexpr std::size_t COUNTED = 8;

// Stops at the first field that is not a number. For "10 0 5 100 3 1 1 0" the result is 17: the
// sum without the 100 idle and the 3 iowait ticks.
std::optional<double> line_busy(std::string_view rest) {
  double busy = 0;
  std::size_t field = 0;
  while (field < COUNTED) {
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc()) {
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    if (field != IDLE && field != IOWAIT) {
      busy += static_cast<double>(value);
    }
    ++field;
  }
  // Old kernels write fewer fields; idle must be there.
  return field > IOWAIT ? std::optional(busy) : std::nullopt;
}

// Empty when the affinity cannot be read; look then gives nothing and the constructor counts a
// single core.
std::vector<unsigned> affinity_cpus() {
  std::vector<unsigned> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    for (unsigned cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &set)) {
        cpus.push_back(cpu);
      }
    }
  }
  return cpus;
}

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace

std::optional<double> busy_ticks(std::string_view proc_stat, const std::vector<unsigned>& cpus) {
  std::vector<std::optional<double>> per_cpu(cpus.size());
  while (!proc_stat.empty()) {
    std::string_view line = proc_stat.substr(0, proc_stat.find('\n'));
    proc_stat.remove_prefix(std::min(line.size() + 1, proc_stat.size()));
    // "cpu" alone is the sum of all; "cpuN" one core.
    if (!line.starts_with("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9') {
      continue;
    }
    unsigned cpu = 0;
    const auto [end, ec] = std::from_chars(line.data() + 3, line.data() + line.size(), cpu);
    if (ec != std::errc()) {
      continue;
    }
    const auto it = std::find(cpus.begin(), cpus.end(), cpu);
    if (it != cpus.end()) {
      line.remove_prefix(static_cast<std::size_t>(end - line.data()));
      per_cpu[static_cast<std::size_t>(it - cpus.begin())] = line_busy(line);
    }
  }
  double total = 0;
  // One core without a usable line voids the whole sum: a partial one would make the difference
  // between two looks meaningless.
  for (const auto& busy : per_cpu) {
    if (!busy) {
      return std::nullopt;
    }
    total += *busy;
  }
  return total;
}

double free_cores(const CpuLook& before, const CpuLook& after, unsigned cores) {
  const double span = after.at - before.at;
  const double all = static_cast<double>(cores);
  if (span <= 0) {
    return all;
  }
  // With 4 cores over 2 s, busy time up by 5 s and own time up by 3 s, others used 2 s, which is
  // one core, so 3 are free. The clamp takes up the error of coarse ticks set against a finer
  // process clock.
  const double others = (after.busy - before.busy) - (after.own - before.own);
  return std::clamp(all - others / span, 0.0, all);
}

unsigned threads_for_free_cores(double free, unsigned available) {
  // Of 8 cores with 3.4 free, 3 count as whole and recognizer_threads gives 2. The lower bound of
  // 1 keeps a fully busy machine at one thread.
  const auto whole = static_cast<unsigned>(std::max(1.0, std::round(free)));
  return std::min(recognizer_threads(whole), recognizer_threads(available));
}

// m_threads reads m_cpus, so m_cpus must stay declared before it in the class.
FreeCores::FreeCores(double now)
    : m_cpus(affinity_cpus()),
      m_threads(
          recognizer_threads(static_cast<unsigned>(std::max<std::size_t>(m_cpus.size(), 1)))) {
  m_last = look(now);
}

std::optional<CpuLook> FreeCores::look(double now) const {
  std::ifstream file("/proc/stat");
  if (!file || m_cpus.empty()) {
    return std::nullopt;
  }
  std::stringstream text;
  text << file.rdbuf();
  auto ticks = busy_ticks(text.str(), m_cpus);
  const long per_second = sysconf(_SC_CLK_TCK);
  if (!ticks || per_second <= 0) {
    return std::nullopt;
  }
  return CpuLook{*ticks / static_cast<double>(per_second), process_cpu_seconds(), now};
}

unsigned FreeCores::threads(double now) {
  // Too early a call leaves m_last alone, so the span keeps growing until it is long enough.
  if (!m_last || now - m_last->at < MIN_SPAN_S) {
    return m_threads;
  }
  if (auto next = look(now)) {
    const auto cores = static_cast<unsigned>(m_cpus.size());
    m_threads = threads_for_free_cores(free_cores(*m_last, *next, cores), cores);
    m_last = next;
  }
  return m_threads;
}

} // namespace tessivo::speech_recognizer
