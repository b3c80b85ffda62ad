/*
 * Turns the raw text of an HTTP request into checked values and writes text that goes into a
 * response. A request line is first split into method and still encoded path; percent-decoding
 * then has to come before the path check and the choice of content type, since both judge plain
 * bytes. Hosts, dates and credentials have their own readers, which answer unusable input with
 * false or an empty optional. Dates are read and written with the same name tables. No state is
 * kept between calls, and only a two-digit year makes the result depend on the current clock.
 */
#include "webserver/request_rules.h"

#include <QUtf8StringView>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace vantelo {

namespace {

struct ContentType {
  // Without the dot, because the lookup compares it with what follows the path's last dot.
  const char* ending;
  const char* type;
};

constexpr std::array kContentTypes{
    ContentType{"html", "text/html; charset=utf-8"},
    ContentType{"htm", "text/html; charset=utf-8"},
    ContentType{"txt", "text/plain; charset=utf-8"},
    ContentType{"jpg", "image/jpeg"},
    ContentType{"jpeg", "image/jpeg"},
    ContentType{"gif", "image/gif"},
    ContentType{"png", "image/png"},
    ContentType{"webp", "image/webp"},
    ContentType{"svg", "image/svg+xml"},
    ContentType{"css", "text/css"},
    ContentType{"js", "text/javascript"},
    ContentType{"json", "application/json"},
    ContentType{"ico", "image/vnd.microsoft.icon"},
    ContentType{"mp4", "video/mp4"},
    ContentType{"webm", "video/webm"},
    ContentType{"pdf", "application/pdf"},
};

/// Highest port a Host header may carry.
constexpr quint32 kHighestPort = 65535;
/// Longest host name the name system allows, and so the longest a Host header may name.
constexpr qsizetype kLongestHostName = 255;

constexpr const char* kDefaultContentType = "application/octet-stream";

struct Reference {
  char character;
  const char* entity;
};

constexpr std::array kHtmlReferences{
    Reference{'&', "&amp;"},  Reference{'<', "&lt;"},   Reference{'>', "&gt;"},
    Reference{'"', "&quot;"}, Reference{'\'', "&#39;"},
};

// The order is that of tm_wday, with Sunday as 0; kMonths likewise follows tm_mon, with January as
// 0. The tables are indexed with those fields directly, so reordering them would produce wrong
// dates.
constexpr std::array<const char*, 7> kWeekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 7> kLongWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
/// A two-digit year that would lie further ahead than this is one of the century before.
constexpr int kTwoDigitYearsAhead = 50;

/// Reads an HTTP date from left to right; every step fails once one has failed.
class DateReader {
public:
  explicit DateReader(QByteArrayView text) : text_(text) {}

  bool ok() const { return ok_; }
  bool atEnd() const { return ok_ && at_ == text_.size(); }

  void literal(QByteArrayView expected) {
    // The test of ok_ has to come first: a number that fails at the end of the text leaves at_ one
    // past it, where sliced would be out of range.
    ok_ = ok_ && text_.sliced(at_).startsWith(expected);
    at_ += ok_ ? expected.size() : 0;
  }
  /// Exactly `count` digits; a leading blank stands for a zero where `blankFirst` allows it.
  int number(int count, bool blankFirst = false) {
    int value = 0;
    for (int i = 0; i < count && ok_; ++i, ++at_) {
      const char c = at_ < text_.size() ? text_[at_] : '\0';
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
      } else {
        // The blank adds nothing to the value, so " 6" reads as 6. It is accepted in the first
        // place only, so "6 " fails.
        ok_ = blankFirst && i == 0 && c == ' ';
      }
    }
    return value;
  }
  /// Which of the names comes next (case matters), as its index.
  template <std::size_t N> int name(const std::array<const char*, N>& names) {
    for (std::size_t i = 0; i < N && ok_; ++i) {
      if (text_.sliced(at_).startsWith(QByteArrayView(names[i]))) {
        at_ += QByteArrayView(names[i]).size();
        return static_cast<int>(i);
      }
    }
    // Reached when no name matches or an earlier step had already failed. The 0 returned is also a
    // valid index, so callers have to rely on ok_ and not on the result.
    ok_ = false;
    return 0;
  }
  void time(std::tm& into) {
    into.tm_hour = number(2);
    literal(":");
    into.tm_min = number(2);
    literal(":");
    into.tm_sec = number(2);
  }

private:
  QByteArrayView text_;
  qsizetype at_ = 0;
  bool ok_ = true;
};

/// An HTTP date of any of its forms read into `into`, its year as it is written; tells whether
/// that year has two digits only.
bool readHttpDate(QByteArrayView text, std::tm& into, bool& twoDigitYear) {
  // The fourth character tells the forms apart: a blank in "Sun Nov  6 08:49:37 1994", a comma in
  // "Sun, 06 Nov 1994 08:49:37 GMT", and a letter in "Sunday, 06-Nov-94 08:49:37 GMT". Shorter
  // text falls to the comma form and fails there.
  const bool asctime = text.size() > 3 && text[3] == ' ';
  twoDigitYear = !asctime && text.size() > 3 && text[3] != ',';
  DateReader reader(text);
  if (asctime) {
    // The weekday must be a known name, but its index is dropped: it is not compared with the date
    // that follows.
    reader.name(kWeekdays);
    reader.literal(" ");
    into.tm_mon = reader.name(kMonths);
    reader.literal(" ");
    into.tm_mday = reader.number(2, true);
    reader.literal(" ");
    reader.time(into);
    reader.literal(" ");
    into.tm_year = reader.number(4);
  } else {
    reader.name(twoDigitYear ? kLongWeekdays : kWeekdays);
    reader.literal(", ");
    into.tm_mday = reader.number(2);
    const QByteArrayView separator = twoDigitYear ? "-" : " ";
    reader.literal(separator);
    into.tm_mon = reader.name(kMonths);
    reader.literal(separator);
    into.tm_year = reader.number(twoDigitYear ? 2 : 4);
    reader.literal(" ");
    reader.time(into);
    reader.literal(" GMT");
  }
  // Requiring the end of the text refuses a valid date with anything after it, and also reports a
  // failure of any step above.
  return reader.atEnd();
}

bool isControl(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would count as less than 0x20. The
  // cast keeps the bytes of UTF-8 names from being taken for control characters.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

/// The text before the first occurrence of `separator` and the text after it.
std::pair<QByteArrayView, QByteArrayView> splitAtFirst(QByteArrayView text, char separator) {
  const qsizetype at = text.indexOf(separator);
  if (at < 0) {
    return {text, QByteArrayView()};
  }
  return {text.first(at), text.sliced(at + 1)};
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  // Setting bit 0x20 folds upper case onto lower: 'B' (0x42) becomes 'b' (0x62), which gives 11. A
  // result of -1 marks a character that is no hex digit.
  const char lower = static_cast<char>(c | 0x20);
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isHostNameCharacter(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
         c == '_';
}

bool isPort(const QByteArray& digits) {
  bool converted = false;
  // The limit of five digits comes before the conversion, so the number always fits; 65536 still
  // passes that limit and is turned down by the comparison. An empty port, as in "host:", is
  // refused.
  return !digits.isEmpty() && digits.size() <= 5 &&
         std::all_of(digits.begin(), digits.end(), isDigit) &&
         digits.toUInt(&converted) <= kHighestPort && converted;
}

/// "[" hex digits, ":" and "." (an embedded IPv4 address) "]".
bool isBracketedIpv6(const QByteArray& text) {
  // The size test refuses "[]", and two colons are the fewest an address can have, as in "[::1]".
  return text.size() > 2 && text.startsWith('[') && text.endsWith(']') && text.count(':') >= 2 &&
         std::all_of(text.begin() + 1, text.end() - 1,
                     [](char c) { return hexValue(c) >= 0 || c == ':' || c == '.'; });
}

bool isHostName(const QByteArray& text) {
  // Covers IPv4 addresses as well: digits and dots are host name characters.
  return !text.isEmpty() && !text.startsWith('.') && !text.startsWith('-') &&
         std::all_of(text.begin(), text.end(), isHostNameCharacter);
}

} // namespace

RequestLine parseRequestLine(QByteArrayView line) {
  // "GET /a.html?x=1 HTTP/1.1" gives "GET" and "/a.html". The pieces are views into the line until
  // toByteArray copies them, so the result does not depend on the caller's buffer.
  const auto [method, rest] = splitAtFirst(line, ' ');
  const QByteArrayView target = splitAtFirst(rest, ' ').first;
  return {method.toByteArray(), splitAtFirst(target, '?').first.toByteArray()};
}

bool isImplementedMethod(const QByteArray& method) {
  return method == "GET" || method == "HEAD";
}

bool isOriginForm(const QByteArray& path) {
  return path.isEmpty() || path.startsWith('/');
}

std::optional<QByteArray> percentDecoded(const QByteArray& path) {
  if (!path.contains('%')) {
    return path;
  }
  QByteArray decoded;
  decoded.reserve(path.size());
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    // Both digits must lie inside the path, so "%4" at its end is malformed. For "%41" the values
    // 4 and 1 give 65, the letter "A".
    const int high = i + 2 < path.size() ? hexValue(path[i + 1]) : -1;
    const int low = high >= 0 ? hexValue(path[i + 2]) : -1;
    if (low < 0) {
      return std::nullopt;
    }
    decoded += static_cast<char>(high * 16 + low);
    // Skips the two digits, so decoded bytes are not looked at again: "%2541" becomes "%41" and
    // not "A".
    i += 2;
  }
  return decoded;
}

bool isRefusedPath(const QByteArray& path) {
  // Works on decoded bytes: "%2e%2e" would pass here before decoding. The search is for the two
  // dots anywhere, so a name such as "a..b" is refused too.
  return path.contains("..") || std::any_of(path.begin(), path.end(), isControl);
}

QByteArrayView contentTypeFor(QByteArrayView path) {
  const qsizetype dot = path.lastIndexOf('.');
  // A slash after the last dot means the dot belongs to a directory: "/v1.2/readme" has no
  // extension and gets the default type.
  if (dot < 0 || path.indexOf('/', dot) >= 0) {
    return kDefaultContentType;
  }
  const QByteArrayView ending = path.sliced(dot + 1);
  const auto* found =
      std::find_if(kContentTypes.begin(), kContentTypes.end(), [ending](const ContentType& c) {
        return ending.compare(c.ending, Qt::CaseInsensitive) == 0;
      });
  return found == kContentTypes.end() ? kDefaultContentType : found->type;
}

QByteArray htmlEscaped(const QByteArray& text) {
  QByteArray escaped;
  escaped.reserve(text.size());
  // Each input character is looked up once and the output is not scanned again, so the "&" of an
  // inserted reference is not escaped a second time.
  for (const char c : text) {
    const auto* found = std::find_if(kHtmlReferences.begin(), kHtmlReferences.end(),
                                     [c](const Reference& r) { return r.character == c; });
    if (found == kHtmlReferences.end()) {
      escaped += c;
    } else {
      escaped += found->entity;
    }
  }
  return escaped;
}

QByteArray shownName(const QByteArray& name) {
  if (QUtf8StringView(name).isValidUtf8()) {
    return htmlEscaped(name);
  }
  // Decoding puts U+FFFD in place of the invalid bytes, and encoding again makes the name valid
  // UTF-8 before it is escaped.
  return htmlEscaped(QString::fromUtf8(name).toUtf8());
}

QByteArray hrefFor(const QByteArray& name) {
  // The slash is exempted so that it stays a path separator in the link.
  return name.toPercentEncoding("/");
}

bool isWellFormedHost(const QByteArray& host) {
  const bool bracketed = host.startsWith('[');
  // In a bracketed host the port's colon is the one after "]", not one inside the address. A
  // missing "]:" gives -1 + 1 = 0, which counts as no port. A leading colon, as in ":80", also
  // gives 0; the whole text is then taken as the name and refused for its colon.
  const qsizetype colon = bracketed ? host.indexOf("]:") + 1 : host.indexOf(':');
  const QByteArray name = colon > 0 ? host.left(colon) : host;
  if (name.size() > kLongestHostName || (colon > 0 && !isPort(host.mid(colon + 1)))) {
    return false;
  }
  return bracketed ? isBracketedIpv6(name) : isHostName(name);
}

QByteArray redirectAuthority(const QByteArray& hostHeader, const QByteArray& localHost,
                             quint16 port) {
  if (isWellFormedHost(hostHeader)) {
    // Returned with the port the client sent, if any; the port argument matters only for the local
    // name.
    return hostHeader;
  }
  return port == 80 ? localHost : localHost + ':' + QByteArray::number(port);
}

HttpDateText::HttpDateText(qint64 secondsSinceEpoch) {
  const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  const int year = utc.tm_year + 1900;
  const char* weekday = kWeekdays[static_cast<std::size_t>(utc.tm_wday)];
  const char* month = kMonths[static_cast<std::size_t>(utc.tm_mon)];
  if (year < 0 || year > 9999) {
    size_ = std::snprintf(text_.data(), text_.size(), "%s, %02d %s %04d %02d:%02d:%02d GMT",
                          weekday, utc.tm_mday, month, year, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return;
  }
  // Every date of a file or a response has this one width; a head is built for every request,
  // and a general formatter costs many times what these few digits do.
  char* at = text_.data();
  const auto put = [&at](const char* text, std::size_t count) {
    std::memcpy(at, text, count);
    at += count;
  };
  const auto digits = [&at](int value, int count) {
    // Fills the field from its last place backwards, so shorter values get leading zeros: 7 in two
    // places becomes "07".
    for (int place = count - 1; place >= 0; --place) {
      at[place] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    at += count;
  };
  put(weekday, 3);
  put(", ", 2);
  digits(utc.tm_mday, 2);
  put(" ", 1);
  put(month, 3);
  put(" ", 1);
  digits(year, 4);
  put(" ", 1);
  digits(utc.tm_hour, 2);
  put(":", 1);
  digits(utc.tm_min, 2);
  put(":", 1);
  digits(utc.tm_sec, 2);
  put(" GMT", 4);
  // No terminating zero is written in this branch, so the length has to be taken from the write
  // position.
  size_ = at - text_.data();
}

QByteArray httpDate(qint64 secondsSinceEpoch) {
  // The copy is needed because the view points into a temporary that ends with this statement.
  return HttpDateText(secondsSinceEpoch).view().toByteArray();
}

std::optional<qint64> parseHttpDate(QByteArrayView text) {
  std::tm date{};
  bool twoDigitYear = false;
  if (!readHttpDate(text, date, twoDigitYear) || date.tm_mday < 1 || date.tm_hour > 23 ||
      date.tm_min > 59 || date.tm_sec > 60) {
    return std::nullopt;
  }
  if (twoDigitYear) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    const int thisYear = today.tm_year + 1900;
    // Puts the two digits into the current century first. If this year is 2025, 94 becomes 2094,
    // which is beyond 2075 and so turns into 1994, while 30 stays 2030.
    int year = thisYear - thisYear % 100 + date.tm_year;
    if (year > thisYear + kTwoDigitYearsAhead) {
      year -= 100;
    }
    date.tm_year = year;
  }
  // Kept because timegm normalizes the structure in place: 30 February 2023 comes back as 2 March,
  // and 2 no longer equals 30.
  const int day = date.tm_mday;
  date.tm_year -= 1900;
  const std::time_t seconds = timegm(&date);
  // timegm carries a day beyond the month's last into the next month; such a date is no date.
  if (seconds == static_cast<std::time_t>(-1) || date.tm_mday != day) {
    return std::nullopt;
  }
  return static_cast<qint64>(seconds);
}

std::optional<BasicCredentials> basicCredentials(QByteArrayView authorization) {
  constexpr QByteArrayView kScheme = "basic ";
  // The size test makes sure that the whole scheme can be compared and that at least one byte
  // follows it.
  if (authorization.size() <= kScheme.size() ||
      qstrnicmp(authorization.data(), kScheme.data(), static_cast<std::size_t>(kScheme.size())) !=
          0) {
    return std::nullopt;
  }
  const QByteArray token = authorization.sliced(kScheme.size()).trimmed().toByteArray();
  const auto decoded =
      QByteArray::fromBase64Encoding(token, QByteArray::AbortOnBase64DecodingErrors);
  if (token.isEmpty() || !decoded) {
    return std::nullopt;
  }
  const qsizetype colon = decoded.decoded.indexOf(':');
  if (colon < 0) {
    return std::nullopt;
  }
  // Only the first colon separates, so "a:b:c" gives the name "a" and the password "b:c". Either
  // part may be empty.
  return BasicCredentials{decoded.decoded.left(colon), decoded.decoded.mid(colon + 1)};
}

QString homeDirectoryFromImagePath(const QString& targetDirectoryOfImage) {
  const qsizetype slash = targetDirectoryOfImage.lastIndexOf(QLatin1Char('/'));
  // The slash is kept: "/srv/pics/view.jpg" gives "/srv/pics/".
  return slash < 0 ? targetDirectoryOfImage : targetDirectoryOfImage.left(slash + 1);
}

QString withoutTrailingSeparators(QString homeDir) {
  // Stopping at one character keeps the root: "//" becomes "/", and "/srv/www//" becomes
  // "/srv/www". Empty text is returned as it is.
  while (homeDir.size() > 1 && homeDir.endsWith(QLatin1Char('/'))) {
    homeDir.chop(1);
  }
  return homeDir;
}

} // namespace vantelo
