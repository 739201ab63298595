/*
 * Makes up the value of one column from its name, the record's context and a random generator,
 * with a function for each kind of column. What has to agree between tables, such as a party's
 * name, address and phone, comes from hashes of the seed and the party's number; what belongs to
 * one record comes from the generator. Columns are told apart by tests on lower-case names, and
 * the first test that matches decides, so the order of the tests matters. Nothing is remembered
 * between calls, which is why equal seeds, contexts and draws give equal values.
 */
#include "tools/gensample_values.h"

#include <algorithm>
#include <array>

#include "store/table.h"

namespace tools::sample {
namespace {

// Lists of plausible words. A few hold Windows-1252 letters (é, è, ü), as real tables of the old
// application do: texts travel as bytes and must arrive unchanged.
constexpr std::array<std::string_view, 24> kCompanyFirst{
    "Acme",        "Northern",     "Blue Ridge", "Great Lakes", "Harbor",        "Summit",
    "Prairie",     "Riverside",    "Keystone",   "Pioneer",     "Caf\xE9 Lumi\xE8re", "Granite State",
    "Tri-County",  "Evergreen",    "Lakeshore",  "M\xFCller",   "Redwood",       "Atlas",
    "Silver Creek", "Frontier",    "Bayview",    "Maple Leaf",  "Ironwood",      "Cornerstone"};
constexpr std::array<std::string_view, 12> kCompanyTrade{
    "Supply", "Industries", "Distribution", "Foods", "Chemical", "Paper Products",
    "Steel", "Plastics", "Hardware", "Packaging", "Farm Co-op", "Wholesale"};
constexpr std::array<std::string_view, 5> kCompanyForm{"Inc.", "Co.", "LLC", "Ltd.", "Corp."};
constexpr std::array<std::string_view, 16> kFirst{"John", "Mary", "Robert", "Linda", "James", "Susan",
                                                  "Michael", "Karen", "David", "Nancy", "Paul", "Donna",
                                                  "Ren\xE9", "Lisa", "Mark", "Carol"};
constexpr std::array<std::string_view, 16> kLast{"Smith", "Johnson", "Miller", "Davis", "Garcia", "Wilson",
                                                 "Anderson", "Taylor", "Thomas", "Moore", "Martin", "Jackson",
                                                 "Thompson", "White", "Lopez", "Clark"};
constexpr std::array<std::string_view, 14> kStreet{"Main", "Oak", "Industrial", "Commerce", "Harbor", "Mill",
                                                   "River", "Lincoln", "Washington", "Park", "Railroad",
                                                   "Elm", "Factory", "Depot"};
constexpr std::array<std::string_view, 6> kStreetType{"St.", "Ave.", "Rd.", "Blvd.", "Pkwy", "Dr."};
struct City {
  std::string_view name;
  std::string_view state;
};
constexpr std::array<City, 12> kCities{{{"Columbus", "OH"},
                                        {"Dayton", "OH"},
                                        {"Fort Wayne", "IN"},
                                        {"Grand Rapids", "MI"},
                                        {"Toledo", "OH"},
                                        {"Erie", "PA"},
                                        {"Peoria", "IL"},
                                        {"Green Bay", "WI"},
                                        {"Rockford", "IL"},
                                        {"Louisville", "KY"},
                                        {"Springfield", "MO"},
                                        {"Des Moines", "IA"}}};
// The index is the carrier number. The fixed size makes a surplus name a compile error, while a
// missing one would leave an empty name at the end.
constexpr std::array<std::string_view, kCarriers> kCarrierNames{
    "Midland Freight Lines", "Coastal Express",       "Prairie Motor Freight", "Redline Transport",
    "Great Northern Cartage", "Blue Star Trucking",   "Valley Freightways",    "Interstate Haulers",
    "Keystone Logistics",    "Summit Carriers",       "Lakeside Delivery",     "Customer Pickup"};
constexpr std::array<std::string_view, kUnits> kUnitNames{"EA", "CS", "PLT", "DRM", "BAG",
                                                          "BOX", "CTN", "ROLL", "GAL", "LB"};
constexpr std::array<std::string_view, kClasses> kClassNames{"50", "55", "60", "65", "70", "77.5",
                                                             "85", "92.5", "100", "110", "125", "150",
                                                             "175", "200", "250", "300", "400", "500"};
constexpr std::array<std::string_view, kPlacards> kPlacardNames{
    "FLAMMABLE", "CORROSIVE", "OXIDIZER", "POISON", "EXPLOSIVES 1.4",
    "NON-FLAMMABLE GAS", "ORGANIC PEROXIDE", "DANGEROUS", "FLAMMABLE SOLID", "COMBUSTIBLE"};
constexpr std::array<std::string_view, 14> kProducts{
    "Industrial cleaner", "Corrugated cartons", "Steel pipe fittings", "Plastic pellets",
    "Canned vegetables",  "Paint, enamel",      "Motor oil",           "Fertilizer, granular",
    "Office paper",       "Adhesive, liquid",   "Machine parts",       "Frozen poultry",
    "Paint thinner",      "Printed labels"};
constexpr std::array<std::string_view, 6> kPackages{"55 gal drum", "case of 12", "50 lb bag", "pallet",
                                                    "tote", "bundle"};
constexpr std::array<std::string_view, 8> kInstructions{
    "Call before delivery", "Deliver to dock 4 between 7am and 3pm", "Liftgate required",
    "Keep from freezing", "Do not double stack", "Appointment required, ask for receiving",
    "Inside delivery", "Fragile - handle with care"};
constexpr std::array<std::string_view, 6> kRoutes{"I-75 North", "Via Chicago terminal", "Direct",
                                                  "Route 12, stop 3", "Consolidate with Tuesday load",
                                                  "Rail to Detroit then truck"};
constexpr std::array<std::string_view, 4> kPrepaid{"PREPAID", "COLLECT", "3RD PARTY", "PPD/ADD"};
constexpr std::array<std::string_view, 6> kCopyNames{"Original - Carrier", "Shipper Copy", "Consignee Copy",
                                                     "Office Copy", "Accounting", "Warehouse File"};

struct Caption {
  std::string_view stem;  // the label column's name without its "y" or "yp" prefix, lower case
  std::string_view text;
};
constexpr std::array<Caption, 14> kCaptions{{{"custorderlabel", "Customer Order No."},
                                             {"ourorderlabel", "Our Order No."},
                                             {"specinst", "Special Instructions"},
                                             {"route", "Route"},
                                             {"perlabel", "Shipper Per"},
                                             {"carrierlabel", "Carrier"},
                                             {"trailerlabel", "Trailer No."},
                                             {"seallabel", "Seal No."},
                                             {"dept", "Dept."},
                                             {"dothazlabel", "DOT Hazmat Reg. No."},
                                             {"label1", "Job No."},
                                             {"label2", "Load No."},
                                             {"label3", "Dock"},
                                             {"label4", "Release No."}}};

// Needs a list that is not empty. Callers taking several words from one hash shift it between
// picks, or the choices would move together.
template <typename List>
std::string_view Pick(const List& list, std::uint64_t h) {
  return list[h % list.size()];
}

// Takes the lowest digit first and always gives count characters, with zeros once h runs out: 123
// with a count of 5 gives "32100".
std::string Digits(std::uint64_t h, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<char>('0' + h % 10));
    h /= 10;
  }
  return out;
}

// There are at most 24 * 12 * 5 = 1440 different names, so a large sample repeats them; a name
// does not identify a party.
std::string Company(std::uint64_t h) {
  std::string out(Pick(kCompanyFirst, h));
  out += ' ';
  out += Pick(kCompanyTrade, h >> 8);
  out += ' ';
  out += Pick(kCompanyForm, h >> 16);
  return out;
}

std::string Person(std::uint64_t h) {
  return std::string(Pick(kFirst, h)) + " " + std::string(Pick(kLast, h >> 8));
}

std::string Phone(std::uint64_t h) {
  return "(" + Digits(h, 3) + ") 555-" + Digits(h >> 12, 4);
}

std::string Street(std::uint64_t h) {
  return std::to_string(100 + h % 9800) + " " + std::string(Pick(kStreet, h >> 16)) + " " +
         std::string(Pick(kStreetType, h >> 24));
}

// City and state come from one entry and so belong together; the five digits are drawn on their
// own and need not fit the city.
std::string CityLine(std::uint64_t h) {
  const City& c = kCities[h % kCities.size()];
  return std::string(c.name) + ", " + std::string(c.state) + " " + Digits(h >> 8, 5);
}

// Address line 1 is the street, 2 mostly empty (a suite now and then), 3 the city line.
std::string AddressLine(char line, std::uint64_t h) {
  if (line == '1') return Street(h);
  // About one address in four gets a suite, numbered 100 to 499. Otherwise the empty text leaves
  // the column without a value, unless it was chosen to be filled to full width.
  if (line == '2') return h % 4 == 0 ? "Suite " + std::to_string(100 + (h >> 4) % 400) : std::string();
  return CityLine(h >> 3);
}

std::string Email(std::string_view user, std::uint64_t h) {
  return std::string(user) + "@" + std::string(Pick(kStreet, h)) + "-" + Digits(h >> 8, 2) + ".example.com";
}

std::string Scac(std::uint64_t h) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>('A' + (h >> (5 * i)) % 26));
  return out;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// The length test has to come first: without it the subtraction would wrap for a short s and
// substr would throw.
bool EndsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}
bool Contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

// Whose address or name a column holds, by the prefix the old application gave such columns.
enum class Party { kConsignee, kDelivery, kThird, kCompany, kCarrier, kNone };
// The order of the tests is part of the rule: "hcons" and "hcod" also begin with "hc", so the
// consignee test must run before the company test. The carrier test takes any name beginning with
// "a" that got this far.
Party PartyOf(std::string_view n) {
  if (StartsWith(n, "hcons") || StartsWith(n, "bcons") || StartsWith(n, "hcod") || n == "mconsignedto") {
    return Party::kConsignee;
  }
  if (StartsWith(n, "hdel") || StartsWith(n, "mdel") || n == "mcontact" || n == "mphone") return Party::kDelivery;
  if (StartsWith(n, "h3rd") || StartsWith(n, "j3") || StartsWith(n, "cdftbillto")) return Party::kThird;
  if (StartsWith(n, "co") || StartsWith(n, "hc")) return Party::kCompany;
  if (StartsWith(n, "a")) return Party::kCarrier;
  return Party::kNone;
}

// The link between tables: columns about one party start from this hash, so a header and the
// party's own record show the same address and phone.
std::uint64_t PartyHash(Party p, const Context& ctx) {
  switch (p) {
    case Party::kConsignee: return Mix(ctx.seed ^ 0xC0, static_cast<std::uint64_t>(ctx.consignee));
    // Hashes in two steps so that the same delivery number gives another address for another
    // consignee.
    case Party::kDelivery:
      return Mix(Mix(ctx.seed ^ 0xDE, static_cast<std::uint64_t>(ctx.consignee)),
                 static_cast<std::uint64_t>(ctx.delivery));
    case Party::kThird: return Mix(ctx.seed ^ 0x3D, static_cast<std::uint64_t>(ctx.party));
    case Party::kCompany: return Mix(ctx.seed, 0xC0C0);
    case Party::kCarrier: return Mix(ctx.seed ^ 0xCA, static_cast<std::uint64_t>(ctx.carrier));
    case Party::kNone: break;
  }
  return Mix(ctx.seed, 0);
}

std::string PartyName(Party p, const Context& ctx) {
  const std::uint64_t h = PartyHash(p, ctx);
  switch (p) {
    case Party::kCarrier: return std::string(kCarrierNames[static_cast<std::size_t>(ctx.carrier % kCarriers)]);
    // Delivery 0 carries the consignee's plain name, which also suits a bill whose consignee has
    // no delivery address; delivery 1 gets " #2" after the name. The address still comes from the
    // delivery's own hash.
    case Party::kDelivery:
      return ctx.delivery == 0 ? Company(PartyHash(Party::kConsignee, ctx))
                               : Company(PartyHash(Party::kConsignee, ctx)) + " #" + std::to_string(ctx.delivery + 1);
    default: return Company(h);
  }
}

// Finds the standard text for a label column by its stem; a stem without an entry gives "Ref. "
// and its last character, so "ylabel7" becomes "Ref. 7". At least one character must follow the
// prefix, as the last one is read.
std::string Caption(std::string_view n) {
  std::string_view stem = n.substr(StartsWith(n, "yp") ? 2 : 1);
  // auto is needed: from here on the name Caption means this function, which hides the struct of
  // the same name.
  for (const auto& c : kCaptions) {
    if (c.stem == stem) return std::string(c.text);
  }
  return "Ref. " + std::string(stem.substr(stem.size() - 1));
}

}  // namespace

// Turns two numbers into one hash by taking the first draw of a generator seeded with both. The
// multiplication sets the arguments apart, so their order counts, and its wrap past 64 bits is
// well defined for unsigned numbers. Party data, line counts and field variants rest on it, so a
// change gives samples new content.
std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
  Rng r(a * 0x9E3779B97F4A7C15ull + b);
  return r.Next();
}

std::uint64_t HashName(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Repeats base with blanks between until size is reached, then cuts. "Dock" at size 10 grows to
// "Dock Dock Dock" and is cut to "Dock Dock ", whose last blank turns into a full stop. size must
// be at least 1, because the last character is looked at.
std::string FullWidth(std::string base, int size) {
  // An empty base would never make out longer, and the loop would not end.
  if (base.empty()) base = "X";
  std::string out;
  while (static_cast<int>(out.size()) < size) {
    if (!out.empty()) out += ' ';
    out += base;
  }
  out.resize(static_cast<std::size_t>(size));
  if (out.back() == ' ') out.back() = '.';
  return out;
}

// size only singles out the one-character columns; longer texts are not cut to it here.
std::string Text(std::string_view n, int size, const Context& ctx, Rng& rng) {
  // Draws once whichever branch returns, so a new rule for one text column leaves the draws of the
  // columns after it unchanged.
  const std::uint64_t r = rng.Next();
  if (size == 1) {
    if (n == "cshiplabeltype" || n == "clabelprintertype") return r % 3 == 0 ? "D" : "L";
    if (n == "dhm") return r % 6 == 0 ? "X" : "";
    return r % 3 == 0 ? "N" : "Y";
  }
  if (n == "hshipperno" || n == "dshipperno" || n == "cshpno" || n == "vdftshipper") return "01";
  if (n == "regno") return "REG-" + Digits(Mix(ctx.seed, 7), 8);
  if (n == "qversion") return std::string(ctx.version);
  if (n == "hcarriername" || n == "acarrier" || n == "bdftcarrier") return PartyName(Party::kCarrier, ctx);
  if (Contains(n, "scac")) return Scac(PartyHash(Party::kCarrier, ctx));
  if (n == "hcarrierno" || n == "acarrierno") return "C" + Digits(PartyHash(Party::kCarrier, ctx), 5);
  if (n == "htrailerno") return "TRL " + Digits(r, 6);
  if (n == "hseal") return "S" + Digits(r, 7);
  if (Contains(n, "hazmatregno")) return "0" + Digits(Mix(ctx.seed, 11), 6) + "-" + Digits(r >> 20, 3) + "A";
  if (n == "hconsignedto" || n == "bconsigned" || n == "mconsignedto" || n == "hcodname") {
    return PartyName(Party::kConsignee, ctx);
  }
  if (n == "hdeliveryaddress" || n == "mdelname") return PartyName(Party::kDelivery, ctx);
  if (n == "h3rdpartyname" || n == "j3name" || n == "cdftbilltoname") return PartyName(Party::kThird, ctx);
  if (n == "coname") return Company(PartyHash(Party::kCompany, ctx));
  if (n == "j3id" || n == "cdftbilltocd") return "T" + std::to_string(ctx.party + 1);
  if (Contains(n, "add") && n.size() > 1 && n.back() >= '1' && n.back() <= '3') {
    const Party p = PartyOf(n);
    return AddressLine(n.back(), PartyHash(p, ctx));
  }
  if (Contains(n, "phone") || Contains(n, "fax")) {
    const std::uint64_t h = PartyHash(PartyOf(n), ctx);
    return Phone(Contains(n, "fax") ? Mix(h, 0xFA) : Contains(n, "emergency") ? Mix(h, 0xE3) : h);
  }
  // XOR with 0xE3 changes the low four bits, which choose one of 16 first names, and leaves the
  // bits from 8 up, which choose the last name. The emergency contact therefore has another first
  // name and the same last name.
  if (Contains(n, "contact")) return Person(PartyHash(PartyOf(n), ctx) ^ (Contains(n, "emergency") ? 0xE3 : 0));
  if (n == "coemail" || n == "bemail" || n == "aemail") return Email("shipping", PartyHash(PartyOf(n), ctx));
  if (n == "emailfrom" || n == "ereplyto") return Email(n == "ereplyto" ? "replies" : "bol", Mix(ctx.seed, 1));
  if (n == "aweb") return "www." + std::string(Pick(kStreet, r)) + "-freight.example.com";
  if (n == "colocation") return std::string(kCities[Mix(ctx.seed, 3) % kCities.size()].name) + " plant";
  if (n == "hspecins" || n == "bspecinst") {
    return std::string(Pick(kInstructions, r)) + (r % 5 == 0 ? "; " + std::string(Pick(kInstructions, r >> 9)) : "");
  }
  if (n == "hroute" || n == "broute") return std::string(Pick(kRoutes, r));
  if (n == "hbolmessage" || n == "cdftmessage") {
    return r % 2 ? "Thank you for your business" : "Hazardous materials: see emergency response info";
  }
  if (n == "hcustorderno") return "PO-" + Digits(r, 7);
  // Follows from the bill number, so bill 10011 has "SO30050".
  if (n == "hourorderno") return "SO" + std::to_string(ctx.bill * 3 + 17);
  if (n == "hshipperper" || n == "hagentper" || n == "cemergencycontact" || n == "efromname") return Person(r);
  if (n == "hpro") return "PRO " + Digits(r, 10);
  // The shift binds tighter than &, so this is (r >> 3) & 3, from 0 to 3, one for each of the four
  // terms.
  if (n == "hprepaid" || n == "bdftprepaid" || n == "cdftprepaid") return std::string(Pick(kPrepaid, r >> 3 & 3));
  if (n == "hdeclaredvalueper" || n == "cdclper" || n == "vweightdesc") return r % 4 ? "LBS" : "KG";
  if (n == "hplacardsreg") {
    // Version 3.1x kept every placard of a bill in one 40-character column.
    std::string all(Pick(kPlacardNames, r));
    // The longest placard name has 17 characters, so two with the comma and blank take at most 36
    // of the 40.
    if (r % 3 != 0) all += ", " + std::string(Pick(kPlacardNames, r >> 8));
    return all;
  }
  // Has to stand after the test for the bare "hplacardsreg", which has the same beginning and
  // would otherwise get a single placard.
  if (StartsWith(n, "hplacardsreg")) return EndsWith(n, "um") ? (r % 2 ? "LBS" : "KG") : std::string(Pick(kPlacardNames, r));
  if (n == "pplacard") return std::string(kPlacardNames[static_cast<std::size_t>(ctx.item % kPlacards)]);
  if (n == "pplacardum") return ctx.item % 3 ? "LBS" : "KG";
  if (n == "hdept") return "Dept " + std::to_string(1 + r % 40);
  if (n == "dum" || n == "uum" || n == "dum2") {
    return std::string(n == "uum" ? kUnitNames[static_cast<std::size_t>(ctx.item % kUnits)] : Pick(kUnitNames, r));
  }
  // The product follows the item, so a description names the same goods on each line that uses it;
  // only the package varies with the draw.
  if (n == "ddesc") {
    return std::string(Pick(kProducts, Mix(ctx.seed, static_cast<std::uint64_t>(ctx.item)))) + ", " +
           std::string(Pick(kPackages, r));
  }
  if (n == "ddesc2") return r % 3 ? "" : "Contains recycled material";
  if (n == "dclass" || n == "lclass") {
    return std::string(n == "lclass" ? kClassNames[static_cast<std::size_t>(ctx.item % kClasses)] : Pick(kClassNames, r));
  }
  if (n == "dmcfc" || n == "dcode") return Digits(r, 6);
  if (n == "dnmfcsub" || n == "dsub") return Digits(r, 2);
  if (n == "dprodid") return "P-" + Digits(Mix(ctx.seed, static_cast<std::uint64_t>(ctx.item)), 6);
  // Reads the digit after "copy": "copy1name" gives entry 0, "copy6name" entry 5, and 7 starts
  // over.
  if (StartsWith(n, "copy") && EndsWith(n, "name")) return std::string(kCopyNames[static_cast<std::size_t>((n[4] - '1') % 6)]);
  if (StartsWith(n, "vuser")) return "User " + std::string(n.substr(5));
  if (n.front() == 'y') return Caption(n);
  if (n == "eaccount") return ctx.item == 0 ? "Shipping" : "Accounts";
  if (n == "euser") return ctx.item == 0 ? "shipping" : "accounts";
  if (n == "epass") return "pw" + Digits(Mix(ctx.seed, static_cast<std::uint64_t>(ctx.item) + 99), 6);
  if (n == "esmtp") return "smtp.example.com";
  // Anything else: a word and a number.
  return std::string(Pick(kStreet, r)) + " " + std::to_string(r % 1000);
}

std::int64_t Whole(std::string_view n, bool small, const Context& ctx, Rng& rng) {
  const std::uint64_t r = rng.Next();
  if (n == "hbolno" || n == "dbolno") return ctx.bill;
  if (n == "cnxtbolno" || n == "nxtbolno" || n == "qsysbolno") {
    // A 16-bit column cannot hold more than 32767, so the next number stops there: 100 bills give
    // 10111 unchanged, while 30000 bills give 43001, which is cut.
    return small ? std::min<std::int64_t>(ctx.nextBill, 32767) : ctx.nextBill;
  }
  if (n == "cnocopies" || n == "nocopies") return 1 + static_cast<std::int64_t>(r % 6);
  if (n == "cshiplabelcopies") return 1 + static_cast<std::int64_t>(r % 4);
  if (n == "dqty") return r % 20 == 0 ? 12 : 1 + static_cast<std::int64_t>(r % 480);
  if (n == "dlno") return ctx.item + 1;
  // 30000 fits a signed 16-bit number and 2000000000 a signed 32-bit one.
  return small ? static_cast<std::int64_t>(r % 30000) : static_cast<std::int64_t>(r % 2000000000);
}

double Real(std::string_view n, const Context&, Rng& rng) {
  const std::uint64_t r = rng.Next();
  // Values with at most two decimals and few digits: they read back as the same short text.
  if (n == "htotalpcs") return static_cast<double>(1 + r % 400);
  if (Contains(n, "weight") || n == "cdclvalue") return static_cast<double>(r % 40000) / 10.0;
  if (n == "hcodfee") return static_cast<double>(500 + r % 5000) / 100.0;
  return static_cast<double>(r % 2500000) / 100.0;
}

// A bill's date columns show the bill's date and take no draw. A context whose date is 0 gets a
// random day, counted from 1 January 1999 with a limit of 3650 days.
std::int32_t Day(std::string_view, const Context& ctx, Rng& rng) {
  return ctx.date != 0 ? ctx.date : store::JulianDay(1999, 1, 1) + static_cast<std::int32_t>(rng.Below(3650));
}

bool Logical(std::string_view, const Context&, Rng& rng) { return rng.Next() % 2 == 0; }

// Returns the same bytes for the same seed, 54 + 32 * 16 * 3 = 1590 in all. A row takes 96 bytes,
// a multiple of 4, so the padding the format asks for at row ends is not needed; another width may
// need it.
std::string Logo(std::uint64_t seed) {
  // A 32 x 16 bitmap, 24 bits per pixel: a 54-byte header, then rows of a gradient with noise, so the
  // content holds NUL bytes, 0x1A and 0xFF alike.
  constexpr int kWidth = 32, kHeight = 16, kPixels = kWidth * kHeight * 3, kHeader = 54;
  auto put32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  auto put16 = [](std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
  };
  std::string out = "BM";
  // The fields from here to the pixels have a fixed order and width, 14 bytes of file header and
  // 40 of picture header, so none can be left out, zeros included.
  put32(out, kHeader + kPixels);
  put32(out, 0);
  put32(out, kHeader);
  put32(out, 40);
  put32(out, kWidth);
  put32(out, kHeight);
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, kPixels);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  Rng rng(seed ^ 0x10605);
  for (int i = 0; i < kPixels; ++i) {
    const unsigned noise = static_cast<unsigned>(rng.Next() & 0x0F);
    // Only the low 8 bits are kept: at i = 36, 252 plus noise of 3 gives 0xFF and noise of 4 wraps
    // to 0.
    out.push_back(static_cast<char>((i * 7 + noise) & 0xFF));
  }
  return out;
}

}  // namespace tools::sample
