// Deterministic pseudo-random numbers and hash noise.
//
// Everything the generator draws comes from here, built on integer
// arithmetic only, so that one seed gives the same inputs with any compiler
// or standard library (the std:: distributions are allowed to differ).
#pragma once

#include <cstdint>

namespace make_inputs {

// The splitmix64 finaliser: a bijective scramble of 64 bits.
std::uint64_t mix64(std::uint64_t z);

// splitmix64 generator: one 64-bit state, advanced by a fixed odd step.
class splitmix64 {
public:
  explicit splitmix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // Uniform in [0, 1), 53 random bits.
  double uniform();
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // Uniform integer in lo..hi, both included.
  int integer(int lo, int hi);
  bool chance(double p) { return uniform() < p; }
  // Roughly normal with mean 0 and deviation 1: the sum of four uniforms,
  // rescaled (bounded by +-3.46, which suits noise on synthetic data).
  double bell();

private:
  std::uint64_t state_;
};

// A uniform value in [0, 1) that depends only on the seed and the integers
// given: the same arguments give the same value, anywhere in the program.
double hash_unit(std::uint64_t seed, std::int64_t a, std::int64_t b = 0, std::int64_t c = 0);

// Smooth value noise in [-1, 1]: hash values on a square lattice of `cell`
// km, blended with a smoothstep. Continuous, so neighbouring pixels differ
// little and the fields compress well.
double value_noise(std::uint64_t seed, double x_km, double y_km, double cell_km);

}  // namespace make_inputs
