#include <monitor_web/web_token.h>

#include <algorithm>
#include <random>

namespace monitor {
namespace {

constexpr size_t kMinToken = 16;
constexpr size_t kMaxToken = 128;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool tokenCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Every byte of both looked at, whatever they hold: the time tells nothing
// of where a guess goes wrong. Only the length may show, which is no secret.
bool sameInConstantTime(std::string_view given, std::string_view token) {
  unsigned char difference = given.size() == token.size() ? 0 : 1;
  for (size_t i = 0; i < token.size(); ++i) {
    const char g = i < given.size() ? given[i] : '\0';
    difference = static_cast<unsigned char>(difference | (g ^ token[i]));
  }
  return difference == 0;
}

// The value of `name` in the query of `target`, if there is one.
bool queryValue(std::string_view target, std::string_view name, std::string_view &value) {
  const size_t question = target.find('?');
  if (question == std::string_view::npos) return false;
  std::string_view query = target.substr(question + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    const size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      value = pair.substr(equals + 1);
      return true;
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return false;
}

// What "Authorization: Bearer CREDENTIALS" gives: a scheme's name is matched
// in any letter case, and one or more spaces may follow it.
bool bearerCredentials(std::string_view authorization, std::string_view &credentials) {
  constexpr std::string_view kBearer = "bearer";
  if (authorization.size() <= kBearer.size() || authorization[kBearer.size()] != ' ') return false;
  for (size_t i = 0; i < kBearer.size(); ++i) {
    char c = authorization[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kBearer[i]) return false;
  }
  credentials = authorization.substr(kBearer.size());
  credentials.remove_prefix(std::min(credentials.find_first_not_of(' '), credentials.size()));
  return !credentials.empty();
}

}  // namespace

bool validWebToken(std::string_view token, std::string &error) {
  if (token.size() < kMinToken || token.size() > kMaxToken) {
    error = "a token is 16 to 128 characters";
    return false;
  }
  for (const char c : token) {
    if (!tokenCharacter(c)) {
      error = "a token holds only letters, digits and - . _ ~";
      return false;
    }
  }
  return true;
}

std::string randomWebToken() {
  std::random_device source;  // the system's source (getrandom, rand_s), not a seeded engine
  std::string token;
  for (int i = 0; i < 32; ++i) token += kAlphabet[source() % 64];
  return token;
}

bool requestHasToken(std::string_view target, std::string_view authorization,
                     std::string_view token) {
  bool matched = false;
  std::string_view credentials;
  if (bearerCredentials(authorization, credentials)) {
    matched = sameInConstantTime(credentials, token);
  }
  std::string_view value;
  if (queryValue(target, "token", value)) matched = sameInConstantTime(value, token) || matched;
  return matched;
}

}  // namespace monitor
