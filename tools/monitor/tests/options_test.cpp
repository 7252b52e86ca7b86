// The command line read in-process by parseOptions: what each accepted form
// sets, and the message of each refusal. The whole program's answer to a bad
// command line (exit status 2, the message on stderr) is monitor_test.cpp's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command_line/options.h"

namespace {

using namespace monitor;

ParsedOptions parse(const std::vector<std::string> &args) {
  std::vector<const char *> argv{"halvex-monitor"};
  for (const std::string &arg : args) argv.push_back(arg.c_str());
  return parseOptions(static_cast<int>(argv.size()), argv.data());
}

std::string commandLine(const std::vector<std::string> &args) {
  std::string line = "halvex-monitor";
  for (const std::string &arg : args) line += " " + arg;
  return line;
}

struct Accepted {
  std::vector<std::string> args;
  std::function<void(const Options &)> expect;
};

TEST(ParseOptions, SetsWhatTheCommandLineSays) {
  const Accepted cases[] = {
      {{},
       [](const Options &o) {
         EXPECT_EQ(o.library, "");
         EXPECT_EQ(o.runtime, Runtime::Simulated);
         EXPECT_EQ(o.rate, 10.0);
         EXPECT_FALSE(o.frames);
         EXPECT_FALSE(o.digits);
         EXPECT_FALSE(o.web);
         EXPECT_TRUE(o.devices.empty());
         EXPECT_TRUE(o.osc.empty());
         EXPECT_FALSE(o.plain || o.json || o.list || o.help || o.version || o.printEnv);
         EXPECT_EQ(o.envShell, kDefaultEnvShell);
       }},
      {{"--frames", "3", "--rate", "50"},
       [](const Options &o) {
         EXPECT_EQ(o.frames, 3u);
         EXPECT_EQ(o.rate, 50.0);
       }},
      {{"--frames=18446744073709551615", "--rate=0.1"},
       [](const Options &o) {
         EXPECT_EQ(o.frames, UINT64_MAX);
         EXPECT_EQ(o.rate, 0.1);
       }},
      {{"--rate", "1000"}, [](const Options &o) { EXPECT_EQ(o.rate, 1000.0); }},
      {{"--device", "0", "--device=63", "--device", "5"},
       [](const Options &o) {
         EXPECT_EQ(o.devices, (std::vector<uint32_t>{0, 63, 5}));
       }},
      {{"--devices", "0,3,5-7", "--device", "6"},
       [](const Options &o) {
         ASSERT_TRUE(o.only);
         EXPECT_EQ(o.only->to_ullong(), 0b11101001u);
         EXPECT_EQ(o.devices, (std::vector<uint32_t>{6}));
       }},
      {{"--devices=63,2-2,1-3"},
       [](const Options &o) {
         ASSERT_TRUE(o.only);
         EXPECT_EQ(o.only->to_ullong(), (uint64_t{1} << 63) | 0b1110u);
       }},
      {{"--digits", "0"}, [](const Options &o) { EXPECT_EQ(o.digits, 0); }},
      {{"--digits=9", "--plain"},
       [](const Options &o) {
         EXPECT_EQ(o.digits, 9);
         EXPECT_TRUE(o.plain);
       }},
      {{"--runtime", "system", "--library", "/opt/libHalvex.so.1"},
       [](const Options &o) {
         EXPECT_EQ(o.runtime, Runtime::System);
         EXPECT_EQ(o.library, "/opt/libHalvex.so.1");
       }},
      {{"--runtime=simulated", "--scene", "room.json"},
       [](const Options &o) {
         EXPECT_EQ(o.runtime, Runtime::Simulated);
         EXPECT_EQ(o.scene, "room.json");
       }},
      {{"--csv", "a.csv", "--record", "b/s.json"},
       [](const Options &o) {
         EXPECT_EQ(o.csv, "a.csv");
         EXPECT_EQ(o.record, "b/s.json");
       }},
      {{"--json", "--osc", "127.0.0.1:9000", "--osc=[::1]:9001", "--osc-doubles"},
       [](const Options &o) {
         EXPECT_TRUE(o.json);
         EXPECT_TRUE(o.oscDoubles);
         ASSERT_EQ(o.osc.size(), 2u);
         EXPECT_EQ(o.osc[0].text, "127.0.0.1:9000");
         ASSERT_FALSE(o.osc[0].addresses.empty());
         EXPECT_EQ(o.osc[0].addresses[0].address().to_string(), "127.0.0.1");
         EXPECT_EQ(o.osc[0].addresses[0].port(), 9000);
         EXPECT_EQ(o.osc[1].text, "[::1]:9001");
         ASSERT_FALSE(o.osc[1].addresses.empty());
         EXPECT_EQ(o.osc[1].addresses[0].address().to_string(), "::1");
         EXPECT_EQ(o.osc[1].addresses[0].port(), 9001);
       }},
      {{"--web", "0", "--web-token", "0123456789abcdef"},
       [](const Options &o) {
         ASSERT_TRUE(o.web);
         EXPECT_EQ(o.web->host, "127.0.0.1");
         EXPECT_EQ(o.web->port, 0);
         EXPECT_EQ(o.webToken, "0123456789abcdef");
       }},
      {{"--web", "0", "--web-token", "random"},
       [](const Options &o) { EXPECT_EQ(o.webToken, "random"); }},
      {{"--web=[::1]:8080"},
       [](const Options &o) {
         ASSERT_TRUE(o.web);
         EXPECT_EQ(o.web->host, "::1");
         EXPECT_EQ(o.web->port, 8080);
       }},
      {{"--list", "--json"},
       [](const Options &o) {
         EXPECT_TRUE(o.list);
         EXPECT_TRUE(o.json);
       }},
      {{"--remote", "http://127.0.0.1:8080/frames"},
       [](const Options &o) { EXPECT_EQ(o.remote, "http://127.0.0.1:8080/frames"); }},
      {{"--scene", "s.json", "--from", "1800.5"},
       [](const Options &o) { EXPECT_EQ(o.from, 1800.5); }},
      {{"--from=0"}, [](const Options &o) { EXPECT_EQ(o.from, 0.0); }},
      {{"--from", "1e6", "--print-env"}, [](const Options &o) { EXPECT_EQ(o.from, 1e6); }},
      {{"--print-env", "--library", "x.so", "--runtime", "system", "--scene", "s.json"},
       [](const Options &o) {
         EXPECT_TRUE(o.printEnv);
         EXPECT_EQ(o.envShell, kDefaultEnvShell);
       }},
      {{"--print-env=sh"}, [](const Options &o) { EXPECT_EQ(o.envShell, EnvShell::Sh); }},
      {{"--realtime", "--rate", "1000"}, [](const Options &o) { EXPECT_TRUE(o.realtime); }},
      {{"--print-env=powershell"},
       [](const Options &o) { EXPECT_EQ(o.envShell, EnvShell::PowerShell); }},
      {{"--print-env=cmd"}, [](const Options &o) { EXPECT_EQ(o.envShell, EnvShell::Cmd); }},
      {{"-h"}, [](const Options &o) { EXPECT_TRUE(o.help); }},
      {{"--help"}, [](const Options &o) { EXPECT_TRUE(o.help); }},
      {{"--version"}, [](const Options &o) { EXPECT_TRUE(o.version); }},
  };
  for (const Accepted &c : cases) {
    SCOPED_TRACE(commandLine(c.args));
    const ParsedOptions parsed = parse(c.args);
    ASSERT_EQ(parsed.error, "");
    c.expect(parsed.options);
  }
}

struct Refused {
  std::vector<std::string> args;
  std::string message;  // a part of the error
};

TEST(ParseOptions, RefusesEachFaultWithItsMessage) {
  const Refused cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--frmes", "3"}, "unknown option '--frmes'; did you mean '--frames'?"},
      {{"--devcie=0"}, "unknown option '--devcie'; did you mean '--device'?"},
      {{"-frames", "3"}, "unexpected argument '-frames'; did you mean '--frames'?"},
      {{"-x"}, "unexpected argument '-x'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"--"}, "unexpected argument '--'"},
      {{"--digits", "10"}, "--digits: '10' is not a number of decimals from 0 to 9"},
      {{"--digits", "2", "--json"}, "--digits is for the table and the plain lines"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "0"}, "--frames: '0'"},
      {{"--frames", "-3"}, "--frames: '-3'"},
      {{"--frames=2x"}, "--frames: '2x'"},
      {{"--frames", "18446744073709551616"}, "--frames: '18446744073709551616'"},
      {{"--rate", "0"}, "--rate: '0'"},
      {{"--rate", "nan"}, "--rate: 'nan'"},
      {{"--rate", "5000"}, "--rate: '5000'"},
      {{"--rate", "0.05"}, "--rate: '0.05' is not a rate in Hz from 0.1 to 1000"},
      {{"--rate", "1e-300"}, "--rate: '1e-300'"},
      {{"--runtime", "steam"}, "--runtime: 'steam' is neither 'simulated' nor 'system'"},
      {{"--device", "64"}, "--device: '64' is not a device index from 0 to 63"},
      {{"--devices", "64"},
       "--devices: '64' is not a list of device indices from 0 to 63 and "
       "ranges of them, e.g. 0,3,5-7"},
      {{"--devices", "3,"}, "--devices: '3,'"},
      {{"--devices", ""}, "--devices: ''"},
      {{"--devices", "7-5"}, "--devices: '7-5'"},
      {{"--devices", "5-"}, "--devices: '5-'"},
      {{"--devices", "5-64"}, "--devices: '5-64'"},
      {{"--devices", "1 ,2"}, "--devices: '1 ,2'"},
      {{"--devices", "3,5", "--device", "0"},
       "--device 0 is not among --devices: a run shows only the devices --devices names"},
      {{"--list", "--devices", "3"}, "--list shows the devices once and exits"},
      {{"--csv", ""}, "--csv needs a file name"},
      {{"--library="}, "--library needs a file name"},
      {{"--record", "session.csv"}, "--record: 'session.csv' is not a NAME.json file"},
      {{"--record", ".json"}, "--record: '.json' is not a NAME.json file"},
      {{"--record", "a/s.json", "--csv", "a/s.csv"}, "--record a/s.json writes a/s.csv itself"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--plain", "--json"}, "--plain and --json exclude each other"},
      {{"--osc", "9000"}, "--osc: '9000' is not HOST:PORT"},
      {{"--osc", "localhost:"}, "--osc: 'localhost:' is not HOST:PORT"},
      {{"--osc", "localhost:0"}, "--osc: 'localhost:0' is not HOST:PORT"},
      {{"--osc", "localhost:65536"}, "--osc: 'localhost:65536' is not HOST:PORT"},
      {{"--osc", ":9000"}, "--osc: ':9000' is not HOST:PORT"},
      {{"--osc", "::1:9000"}, "IPv6 in brackets: [::1]:9000"},
      {{"--osc", "[::1:9000"}, "--osc: '[::1:9000' is not HOST:PORT"},
      {{"--osc", "[not-an-address]:9000"}, "--osc: cannot resolve 'not-an-address'"},
      {{"--osc", "host.invalid:9000"}, "--osc: cannot resolve 'host.invalid'"},
      {{"--osc-doubles", "--frames", "1"}, "--osc-doubles goes with --osc"},
      {{"--web", "http"}, "--web: 'http' is not [ADDRESS:]PORT"},
      {{"--list=all"}, "--list takes no value"},
      {{"--list", "--csv", "devices.csv"}, "--list shows the devices once and exits"},
      {{"--list", "--frames", "3"}, "--list shows the devices once and exits"},
      {{"--list", "--record", "devices.json"}, "--list shows the devices once and exits"},
      {{"--list", "--osc", "127.0.0.1:9000"}, "--list shows the devices once and exits"},
      {{"--list", "--web", "0"}, "--list shows the devices once and exits"},
      {{"--list", "--digits", "2"}, "--list shows the devices once and exits"},
      {{"--list", "--realtime"}, "--list shows the devices once and exits"},
      {{"--print-env", "--realtime"}, "--print-env takes only --library"},
      {{"--realtime=yes"}, "--realtime takes no value"},
      {{"--print-env", "--web", "0"}, "--print-env takes only --library"},
      {{"--print-env=zsh"}, "--print-env: 'zsh' is none of sh, powershell and cmd"},
      {{"--remote", "127.0.0.1:8080"}, "--remote: a remote URL starts with http://"},
      {{"--remote", "http://127.0.0.1/frames"}, "--remote: a remote URL names its port"},
      {{"--remote", "http://h:1/frames\r\nX: y"}, "printable ASCII only"},
      {{"--record", "caf\xe9.json"}, "--record: 'caf\\xe9.json' is not UTF-8"},
      {{"--remote", "http://127.0.0.1:8080/frames", "--scene", "s.json"}, "exclude each other"},
      {{"--remote", "http://127.0.0.1:8080/", "--runtime", "system"}, "takes no --runtime"},
      {{"--web-token", "0123456789abcdef"}, "--web-token goes with --web"},
      {{"--from", "-1"}, "--from: '-1' is not a time in seconds from 0 to 1e6"},
      {{"--from", "1000001"}, "--from: '1000001' is not a time"},
      {{"--from", "nan"}, "--from: 'nan'"},
      {{"--from", "1m"}, "--from: '1m'"},
      {{"--from"}, "--from needs a value"},
      {{"--from", "5", "--runtime", "system"}, "--from is read by the simulated runtime"},
      {{"--from", "5", "--remote", "http://127.0.0.1:8080/frames"}, "a --remote room is live"},
      {{"--web", "0", "--web-token", "short"}, "--web-token: a token is 16 to 128"},
      {{"--web", "0", "--web-token", "0123456789abcdef\"x"}, "only letters, digits"},
  };
  for (const Refused &c : cases) {
    SCOPED_TRACE(commandLine(c.args));
    const std::string error = parse(c.args).error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

// The first fault is the one named, and a later good option does not hide it.
TEST(ParseOptions, NamesTheFirstFault) {
  EXPECT_EQ(parse({"--rate", "0", "--bogus"}).error.rfind("--rate: '0'", 0), 0u);
  EXPECT_EQ(parse({"--bogus", "--rate", "0"}).error.rfind("unknown option '--bogus'", 0), 0u);
  EXPECT_EQ(parse({"--device", "64", "--device", "1"}).error.rfind("--device: '64'", 0), 0u);
}

// The usage text fits an 80-column terminal and names every option.
TEST(ParseOptions, UsageNamesEveryOptionWithin80Columns) {
  const std::string text = usage();
  for (const char *option :
       {"--runtime",   "--scene",       "--library", "--rate",      "--frames",  "--csv",
        "--record",    "--device",      "--digits",  "--plain",     "--devices", "--json",
        "--osc",       "--osc-doubles", "--web",     "--web-token", "--remote",  "--list",
        "--print-env", "-h, --help",    "--version", "--from",      "--realtime"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    EXPECT_LT(line.size(), 80u) << line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace
