// What the home view's preview needs from a board's data block, read in one pass over the JSON
// text without building it: a vault scan reads every board's data, and building each board's
// whole document took most of a scan's time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivo::vault {

struct DataSummary {
  /** The graph's nodes the page keeps and counts: objects with a text id and an object of data
   *  that are not the live node, a sticky note or an image. */
  int node_count = 0;
  /** The labels of the first `max_labels` counted nodes that have a trigger or a text label ("" for
   *  a node whose label is not text). */
  std::vector<std::string> labels;
  /** "transcript" is an object. */
  bool transcript_object = false;
  /** Its "markdown", when that is text. */
  std::optional<std::string> markdown;
};

/** The summary of `json`, or nothing when it is not valid JSON or not an object. Keys given
 *  twice count as the JSON library's objects hold them: the last one. */
std::optional<DataSummary> read_data_summary(std::string_view json, size_t max_labels);

} // namespace tessivo::vault
