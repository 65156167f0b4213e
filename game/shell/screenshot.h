// Pictures of the back buffer for headless runs (--shot) and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Renderer;

// Reads the back buffer and writes it as PNG.
bool writeBackBufferPng(const Renderer& renderer, const std::string& path);
