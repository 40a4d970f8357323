#!/usr/bin/env python3
"""Draws the grid's station pictures: control unit, finger scanner, keypad, other reader.

Python 3 standard library only, with the shapes and colours of make_images.py beside it:

    python3 data/images/make_station_images.py [OUTPUT_DIR]

writes stations.png: four 24 x 24 pictures side by side on a transparent ground, in the order
of StationKind (src/model/StationKind.h). Drawn in 32 units, like the toolbar buttons.
"""
import os
import sys

from make_images import (BROWN, DARK_GRAY, GRAY, GREEN, INK, ORANGE, PAPER, TEAL, WHITE, Layer, arc, circle,
                         fingerprint, rect, render, segment, write_png)

SIZE = 24


def station_control_unit():
    layers = [Layer(rect(3, 4, 29, 28, 2.5), PAPER, INK),
              Layer(rect(6.5, 7.5, 25.5, 15), (40, 70, 60), INK),
              Layer(segment(9, 11.2, 19, 11.2, 1.6), (120, 230, 140))]
    for i, colour in enumerate((GREEN, ORANGE, GRAY)):
        layers.append(Layer(circle(10 + i * 6, 22, 2), colour, INK, 0.8))
    return layers


def station_finger_scanner():
    return [Layer(rect(5, 1.5, 27, 30.5, 7), (245, 235, 220), INK)] + fingerprint(16, 15.5, 2.4, 1.6, BROWN, rings=3)


def station_keypad():
    layers = [Layer(rect(5, 1.5, 27, 30.5, 2.5), DARK_GRAY, INK)]
    for row in range(4):
        for col in range(3):
            x, y = 9.5 + col * 6.5, 6.5 + row * 6.3
            layers.append(Layer(rect(x - 2.3, y - 2, x + 2.3, y + 2, 0.8), WHITE))
    return layers


def station_other_reader():
    return [Layer(rect(7, 4, 25, 30, 3), PAPER, INK),
            Layer(circle(16, 23.5, 2.5), TEAL, INK, 0.8),
            Layer(arc(16, 13, 2.5, 2, 200, 340), TEAL),
            Layer(arc(16, 13, 5.5, 2, 200, 340), TEAL),
            Layer(arc(16, 13, 8.5, 2, 205, 335), TEAL)]


STATIONS = [station_control_unit, station_finger_scanner, station_keypad, station_other_reader]


def stations_strip():
    rows = [[] for _ in range(SIZE)]
    for make in STATIONS:
        for y, row in enumerate(render(make(), SIZE, SIZE, scale=SIZE / 32.0, background=None, supersample=4)):
            rows[y].extend(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, 'stations.png'), stations_strip())


if __name__ == '__main__':
    main()
