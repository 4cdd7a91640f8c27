/*
 * Supplies every random draw of the generator from 64-bit integer arithmetic. mix64 scrambles one
 * word; splitmix64 advances its state by a fixed odd step and scrambles it, and uniform, integer,
 * chance and bell are all built from those outputs, so the order of calls on one generator fixes
 * every value. hash_unit and value_noise keep no state: they chain mix64 over a seed and integer
 * coordinates, so the same arguments give the same value whatever else was drawn.
 */
#include "prng.hpp"

#include <cmath>

namespace make_inputs {

namespace {
constexpr std::uint64_t golden_step = 0x9E3779B97F4A7C15ULL;  // splitmix64 increment
constexpr double two_pow_minus_53 = 1.0 / 9007199254740992.0;

// One scramble per lattice point: the noise is evaluated for every Bedmap2
// pixel, so it has to be cheap.
double lattice_unit(std::uint64_t key, std::int64_t i, std::int64_t j) {
  const std::uint64_t h = mix64(key + static_cast<std::uint64_t>(i) * golden_step +
                                static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4FULL);
  // The top 53 bits scaled by 2^-53 give a double in [0, 1) with every value exact; the largest
  // hash gives 1 - 2^-53, never 1.
  return static_cast<double>(h >> 11) * two_pow_minus_53;
}
}  // namespace

std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t splitmix64::next() {
  state_ += golden_step;
  return mix64(state_);
}

double splitmix64::uniform() { return static_cast<double>(next() >> 11) * two_pow_minus_53; }

int splitmix64::integer(int lo, int hi) {
  // The span is formed in 64 bits so hi - lo + 1 cannot overflow int; for lo 1 and hi 12 it is 12,
  // and next() % 12 in 0..11 gives 1..12.
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
  return lo + static_cast<int>(next() % span);
}

double splitmix64::bell() {
  // Four uniforms have variance 4/12; scale the centred sum to variance 1.
  const double sum = uniform() + uniform() + uniform() + uniform();
  return (sum - 2.0) * std::sqrt(3.0);
}

double hash_unit(std::uint64_t seed, std::int64_t a, std::int64_t b, std::int64_t c) {
  std::uint64_t h = mix64(seed + golden_step);
  h = mix64(h ^ static_cast<std::uint64_t>(a));
  h = mix64(h ^ (static_cast<std::uint64_t>(b) * golden_step));
  h = mix64(h ^ (static_cast<std::uint64_t>(c) * 0xD6E8FEB86659FD93ULL));
  return static_cast<double>(h >> 11) * two_pow_minus_53;
}

double value_noise(std::uint64_t seed, double x_km, double y_km, double cell_km) {
  const double u = x_km / cell_km;
  const double v = y_km / cell_km;
  // floor, not truncation, keeps the cell fraction in [0, 1) for negative coordinates: u = -0.25
  // gives cell -1 and fraction 0.75.
  const double fu = std::floor(u);
  const double fv = std::floor(v);
  const auto i = static_cast<std::int64_t>(fu);
  const auto j = static_cast<std::int64_t>(fv);
  const double tu = u - fu;
  const double tv = v - fv;
  // The smoothstep 3t² - 2t³ has zero slope at t 0 and 1, so the blend has no kinks at cell edges;
  // t 0.5 gives 0.5.
  const double su = tu * tu * (3.0 - 2.0 * tu);
  const double sv = tv * tv * (3.0 - 2.0 * tv);
  const std::uint64_t key = mix64(seed);
  const double v00 = lattice_unit(key, i, j);
  const double v10 = lattice_unit(key, i + 1, j);
  const double v01 = lattice_unit(key, i, j + 1);
  const double v11 = lattice_unit(key, i + 1, j + 1);
  const double lower = v00 + (v10 - v00) * su;
  const double upper = v01 + (v11 - v01) * su;
  // A bilinear blend of four values in [0, 1) stays in [0, 1), and 2x - 1 maps it to [-1, 1).
  return 2.0 * (lower + (upper - lower) * sv) - 1.0;
}

}  // namespace make_inputs
