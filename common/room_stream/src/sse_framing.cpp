#include <room_stream/schema.h>
#include <room_stream/sse_framing.h>

#include <nlohmann/json.hpp>

#include <charconv>

namespace room_stream {
namespace {

void appendNumber(std::string &text, uint64_t value) {
  char digits[24];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

const std::string_view kEndEvent = "event: end\ndata: {\"end\":true}\n\n";
const std::string_view kIdleComment = ": waiting for frames\n\n";

void frameEvent(std::string &json, uint64_t id) {
  char head[32] = "id: ";
  const auto end = std::to_chars(head + 4, head + sizeof head - 1, id).ptr;
  *end = '\n';
  json.insert(0, "data: ").insert(0, head, static_cast<size_t>(end + 1 - head)).append("\n\n");
}

std::string namedEvent(std::string_view name, std::string_view json) {
  std::string event;
  event.reserve(json.size() + name.size() + 20);
  event.append("event: ").append(name).append("\ndata: ").append(json).append("\n\n");
  return event;
}

void appendGap(std::string &event, uint64_t first, uint64_t last) {
  event.append("event: ").append(event::kGap).append("\ndata: {\"").append(key::kFirst);
  event.append("\":");
  appendNumber(event, first);
  event.append(",\"").append(key::kLast).append("\":");
  appendNumber(event, last);
  event.append("}\n\n");
}

bool parseGap(std::string_view text, uint64_t &first, uint64_t &last) {
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains(key::kFirst) || !json.contains(key::kLast) ||
      !json[key::kFirst].is_number_unsigned() || !json[key::kLast].is_number_unsigned()) {
    return false;
  }
  first = json[key::kFirst].get<uint64_t>();
  last = json[key::kLast].get<uint64_t>();
  return first <= last;
}

}  // namespace room_stream
