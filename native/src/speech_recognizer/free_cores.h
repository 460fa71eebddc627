// How many of the cores this process may use other programs leave free: the cores' busy time less
// this process's own CPU time, over the time between two looks. A run then takes only free cores,
// so its threads never wait at whisper's barriers for one that shares a core with another program.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tessivo::speech_recognizer {

/** One look at the cores, in seconds. */
struct CpuLook {
  /** Busy time of the cores looked at, summed. */
  double busy = 0;
  /** This process's own CPU time. */
  double own = 0;
  /** When the look was taken. */
  double at = 0;
};

/** Busy ticks (everything but idle and waiting for input) summed over the lines of `cpus` in the
 *  text of /proc/stat; nullopt when one of them is missing or unreadable. */
std::optional<double> busy_ticks(std::string_view proc_stat, const std::vector<unsigned>& cpus);

/** The cores out of `cores` that others left between two looks, in [0, cores]. */
double free_cores(const CpuLook& before, const CpuLook& after, unsigned cores);

/** Threads for a run when `free` cores are free out of `available`: recognizer_threads() of the
 *  free cores, counted to the nearest whole core. */
unsigned threads_for_free_cores(double free, unsigned available);

/** Looks at the cores of this process's affinity through /proc/stat. */
class FreeCores {
public:
  /** Takes the first look now (`now` on the caller's clock). */
  explicit FreeCores(double now);

  /** Threads for a run that starts now: from the time since the last look when at least
   *  MIN_SPAN_S has passed, else as last time. recognizer_threads() of all the cores while the
   *  cores cannot be read. */
  unsigned threads(double now);

  /** Looks closer together than this say little: a few scheduler ticks. */
  static constexpr double MIN_SPAN_S = 0.5;

private:
  std::optional<CpuLook> look(double now) const;

  std::vector<unsigned> m_cpus;
  std::optional<CpuLook> m_last;
  unsigned m_threads;
};

} // namespace tessivo::speech_recognizer
