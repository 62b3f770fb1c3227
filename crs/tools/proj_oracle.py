#!/usr/bin/env python3
"""Reference data from PROJ for the coordinate system tests.

    proj_oracle.py systems <proj.db>
        One line per EPSG system of proj.db, fields separated by tabs:
        code, kind, supported (0/1), name, unit factor, datum code, datum name,
        ellipsoid code, semi-major axis (m), inverse flattening, prime meridian
        code, its longitude (degrees), base code, EPSG method code, parameters
        as code=value;... (angles in the base system's unit, lengths in the
        system's own unit), horizontal code, vertical code.

    proj_oracle.py wkt1 <step> <proj.db>
        WKT1 (GDAL form, one line) that projinfo writes for every <step>-th EPSG
        system of PROJ's database and for every projected system whose method
        has fewer than 100 systems, so that every method is met: code, tab,
        text. Systems that projinfo cannot write in WKT1 are left out.

    proj_oracle.py cs2cs <file>
        Reads lines "source<tab>target<tab>x y z;x y z..." (each system a text
        that cs2cs takes) and transforms the points with cs2cs: one line per
        input line, the points in the same form (empty when cs2cs failed).

    proj_oracle.py through-projinfo <file>
        Reads lines "code<tab>WKT" from the file and gives each text to projinfo:
        code, the EPSG code of the method that projinfo recognised in it (0 when
        none), and the text as projinfo writes it back in WKT1 (GDAL form), tab
        separated.
"""

import math
import re
import sqlite3
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

SUPPORTED_METHODS = {1024, 1026, 1028, 1041, 9804, 9805, 1044, 9801, 9802, 9826, 9806, 9807, 9808, 9809, 9810,
                     9829, 9830, 9812, 9815, 9819, 9820, 9822, 9835, 9811, 1130}
ANGLE_PARAMS = {8801, 8811, 8821, 8832, 8802, 8812, 8822, 8833, 8823, 8818, 8824, 8813, 1036, 8814}
LENGTH_PARAMS = {8806, 8816, 8826, 8807, 8817, 8827}
KINDS = {'geographic 2D': 0, 'geographic 3D': 1, 'geocentric': 2}


def in_epsg_range(code):
    return 1024 <= code <= 32766 or 60000000 <= code <= 69999999


def dms_radians(value):
    """Sexagesimal DMS (DDD.MMSSsss) to radians."""
    text = '%.12f' % abs(value)
    whole, frac = text.split('.')
    degrees = int(whole) + int(frac[0:2]) / 60.0 + float(frac[2:4] + '.' + frac[4:]) / 3600.0
    return math.copysign(math.radians(degrees), value)


def systems(db_path):
    db = sqlite3.connect('file:%s?mode=ro' % db_path, uri=True)
    q = lambda sql, *a: db.execute(sql, a).fetchall()
    factor = {int(c): f for c, f in q("SELECT code, conv_factor FROM unit_of_measure WHERE auth_name='EPSG'")}
    axis_unit = {}
    for cs, uom in q("SELECT coordinate_system_code, uom_code FROM axis WHERE coordinate_system_auth_name='EPSG' "
                     "AND coordinate_system_order=1"):
        axis_unit[int(cs)] = int(uom) if uom is not None else None
    ellipsoid = {}
    for code, a, rf, b, uom in q("SELECT code, semi_major_axis, inv_flattening, semi_minor_axis, uom_code "
                                 "FROM ellipsoid WHERE auth_name='EPSG'"):
        f = factor[int(uom)]
        rf = rf if rf is not None else (0.0 if a == b else a / (a - b))
        ellipsoid[int(code)] = (a * f, rf)
    meridian = {}
    for code, lon, uom in q("SELECT code, longitude, uom_code FROM prime_meridian WHERE auth_name='EPSG'"):
        rad = dms_radians(lon) if int(uom) == 9110 else lon * factor[int(uom)]
        meridian[int(code)] = math.degrees(rad)
    datum = {}
    for code, name, ell, pm in q("SELECT code, name, ellipsoid_code, prime_meridian_code FROM geodetic_datum "
                                 "WHERE auth_name='EPSG'"):
        datum[int(code)] = (name, int(ell), int(pm))
    for code, name in q("SELECT code, name FROM vertical_datum WHERE auth_name='EPSG'"):
        datum[int(code)] = (name, -1, -1)

    def unit_factor(cs):
        u = axis_unit.get(int(cs))
        if u is None:
            return 0.0
        return factor[u] if factor[u] is not None else math.pi / 180

    out = []
    crs_unit = {}
    for code, name, kind, cs, dcode in q("SELECT code, name, type, coordinate_system_code, datum_code "
                                         "FROM geodetic_crs WHERE auth_name='EPSG'"):
        code = int(code)
        crs_unit[code] = unit_factor(cs)
        if not in_epsg_range(code):
            continue
        dname, ell, pm = datum[int(dcode)]
        a, rf = ellipsoid[ell]
        out.append([code, KINDS[kind], 1, name, crs_unit[code], int(dcode), dname, ell, a, rf, pm, meridian[pm],
                    -1, 0, '', -1, -1])
    cols = [r[1] for r in db.execute('PRAGMA table_info(conversion_table)')]
    conversions = {}
    for row in db.execute("SELECT * FROM conversion_table WHERE auth_name='EPSG'"):
        c = dict(zip(cols, row))
        params = []
        for i in range(1, 8):
            if c['param%d_code' % i] is not None:
                params.append((int(c['param%d_code' % i]), c['param%d_value' % i], int(c['param%d_uom_code' % i])))
        conversions[int(c['code'])] = (int(c['method_code']), params)
    for code, name, cs, base, conv in q("SELECT code, name, coordinate_system_code, geodetic_crs_code, "
                                        "conversion_code FROM projected_crs WHERE auth_name='EPSG'"):
        code = int(code)
        if not in_epsg_range(code) or conv is None or int(conv) not in conversions:
            continue
        method, params = conversions[int(conv)]
        own = unit_factor(cs)
        base_unit = crs_unit.get(int(base), 0.0)
        values = []
        for p, v, uom in params:
            if p in ANGLE_PARAMS:
                rad = dms_radians(v) if uom == 9110 else v * factor[uom]
                v = rad / base_unit
            elif p in LENGTH_PARAMS:
                v = v * factor[uom] / own
            values.append('%d=%r' % (p, v))
        out.append([code, 3, int(method in SUPPORTED_METHODS), name, own, -1, '', -1, 0, 0, -1, 0, int(base), method,
                    ';'.join(values), -1, -1])
    for code, name, cs, dcode in q("SELECT code, name, coordinate_system_code, datum_code FROM vertical_crs "
                                   "WHERE auth_name='EPSG'"):
        code = int(code)
        if in_epsg_range(code):
            out.append([code, 4, 1, name, unit_factor(cs), int(dcode), datum[int(dcode)][0], -1, 0, 0, -1, 0, -1, 0,
                        '', -1, -1])
    for code, name, h, v in q("SELECT code, name, horiz_crs_code, vertical_crs_code FROM compound_crs "
                              "WHERE auth_name='EPSG'"):
        code = int(code)
        if in_epsg_range(code):
            out.append([code, 5, 1, name, 0, -1, '', -1, 0, 0, -1, 0, -1, 0, '', int(h), int(v)])
    for row in sorted(out):
        print('\t'.join(repr(x) if isinstance(x, float) else str(x) for x in row))


WKT1_KEYWORDS = ('GEOGCS', 'PROJCS', 'GEOCCS', 'VERT_CS', 'COMPD_CS', 'LOCAL_CS')


def projinfo_wkt1(source):
    r = subprocess.run(['projinfo', '-q', '--single-line', '-o', 'WKT1_GDAL', source], capture_output=True, text=True)
    text = r.stdout.strip()
    return text if r.returncode == 0 and text.startswith(WKT1_KEYWORDS) else ''


def wkt1(step, db_path):
    listing = subprocess.run(['projinfo', '--list-crs', 'allow_deprecated'], capture_output=True, text=True,
                             check=True).stdout
    codes = []
    for line in listing.splitlines():
        if line.startswith('EPSG:'):
            code = int(line.split()[0][5:])
            if in_epsg_range(code):
                codes.append(code)
    db = sqlite3.connect('file:%s?mode=ro' % db_path, uri=True)
    rare = db.execute("SELECT p.code FROM projected_crs p JOIN conversion_table c ON "
                      "c.auth_name = p.conversion_auth_name AND c.code = p.conversion_code WHERE p.auth_name = 'EPSG' "
                      "AND c.method_code IN (SELECT c2.method_code FROM projected_crs p2 JOIN conversion_table c2 ON "
                      "c2.auth_name = p2.conversion_auth_name AND c2.code = p2.conversion_code "
                      "WHERE p2.auth_name = 'EPSG' GROUP BY c2.method_code HAVING COUNT(*) < 100)").fetchall()
    listed = set(codes)
    sample = sorted(set(sorted(codes)[::step]) | {int(c) for (c,) in rare if int(c) in listed})

    with ThreadPoolExecutor(max_workers=8) as pool:
        for code, text in zip(sample, pool.map(lambda c: projinfo_wkt1('EPSG:%d' % c), sample)):
            if text:
                print('%d\t%s' % (code, text))


def through_projinfo(path):
    rows = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            code, text = line.rstrip('\n').split('\t', 1)
            rows.append((code, text))

    def convert(row):
        r = subprocess.run(['projinfo', '-q', '--single-line', '-o', 'WKT2_2019', row[1]], capture_output=True,
                           text=True)
        # The method of the conversion, not of a transformation to WGS 84 beside it.
        start = r.stdout.find('CONVERSION[')
        m = re.compile(r'METHOD\["[^"]*"(?:,ID\["EPSG",(\d+)\])?\]').search(r.stdout, max(start, 0))
        return row[0], m.group(1) if start >= 0 and m and m.group(1) else '0', projinfo_wkt1(row[1])

    with ThreadPoolExecutor(max_workers=8) as pool:
        for fields in pool.map(convert, rows):
            print('\t'.join(fields))


def cs2cs(path):
    with open(path, encoding='utf-8') as f:
        rows = [line.rstrip('\n').split('\t') for line in f if line.strip()]

    def convert(row):
        source, target, points = row
        r = subprocess.run(['cs2cs', '-f', '%.12f', source, target], input=points.replace(';', '\n') + '\n',
                           capture_output=True, text=True)
        if r.returncode != 0:
            return ''
        out = []
        for line in r.stdout.splitlines():
            fields = line.replace('\t', ' ').split()
            if len(fields) < 3:
                return ''
            out.append(' '.join(fields[:3]))
        return ';'.join(out)

    with ThreadPoolExecutor(max_workers=8) as pool:
        for result in pool.map(convert, rows):
            print(result)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == 'systems':
        systems(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == 'wkt1':
        wkt1(int(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == 'cs2cs':
        cs2cs(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'through-projinfo':
        through_projinfo(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
