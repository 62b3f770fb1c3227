#!/usr/bin/env python3
"""Generates the built-in coordinate system catalogue from PROJ's EPSG database.

    generate_catalogue.py <proj.db> <output.cpp>

Reads the EPSG rows of proj.db (SQLite) and writes the constant tables that
crs/catalogue.h declares, as plain arrays of rows in one C++ source. The rows
of the program's own (local systems, planetary systems under ESRI codes and a
few alternative names) are added here.
"""

import math
import sqlite3
import sys
from decimal import Decimal

PI_EPSG = 3.14159265358979  # the EPSG dataset's value of pi in its unit factors

# EPSG method code -> the catalogue's method number (0..24).
METHOD_NUMBERS = {
    1024: 0, 1026: 1, 1028: 2, 1041: 3, 9804: 4, 9805: 5, 1044: 6, 9801: 7, 9802: 8, 9826: 9,
    9806: 10, 9807: 11, 9808: 12, 9809: 13, 9810: 14, 9829: 15, 9830: 16, 9812: 17, 9815: 18,
    9819: 19, 9820: 20, 9822: 21, 9835: 22, 9811: 23, 1130: 24,
}

# EPSG parameter code -> column of a conversion row: latitude of origin,
# longitude of origin, scale factor, false easting, false northing, first to
# fourth angle.
PARAMETER_COLUMNS = {
    8801: 0, 8811: 0, 8821: 0, 8832: 0,
    8802: 1, 8812: 1, 8822: 1, 8833: 1,
    8805: 2, 8815: 2, 8819: 2,
    8806: 3, 8816: 3, 8826: 3,
    8807: 4, 8817: 4, 8827: 4,
    8823: 5, 8818: 5,
    8824: 6,
    8813: 7, 1036: 7,
    8814: 8,
}
ANGLE_COLUMNS = {0, 1, 5, 6, 7, 8}
LENGTH_COLUMNS = {3, 4}

# Helmert methods that a seven-value TOWGS84 can hold, and whether their
# rotations follow the coordinate frame convention (signs flipped for TOWGS84).
HELMERT_METHODS = {9603: False, 1031: False, 1035: False, 9606: False, 1033: False, 1037: False,
                   9607: True, 1032: True, 1038: True}
WGS84_DATUM = 6326

UNIT_TYPES = {'length': 0, 'angle': 1, 'scale': 2, 'time': 3}
SEXAGESIMAL_UNITS = {9110}


def is_epsg_code(code):
    return 1024 <= code <= 32766 or 60000000 <= code <= 69999999


def c_string(text):
    out = ['"']
    for ch in text.encode('utf-8'):
        if ch in (0x22, 0x5c):
            out.append('\\' + chr(ch))
        elif 0x20 <= ch < 0x7f:
            out.append(chr(ch))
        else:
            out.append('\\%03o' % ch)
    out.append('"')
    return ''.join(out)


def c_double(v):
    r = repr(float(v))
    if r in ('inf', '-inf', 'nan'):
        raise ValueError('non-finite value in the catalogue')
    return r


def c_bool(v):
    return 'true' if v else 'false'


def sexagesimal_to_degrees(value):
    """DDD.MMSSsss to decimal degrees, read from the shortest decimal text."""
    text = repr(float(value))
    negative = text.startswith('-')
    d = Decimal(text.lstrip('-'))
    degrees = int(d)
    frac = (d - degrees).normalize()
    digits = format(frac, 'f').split('.')[1] if '.' in format(frac, 'f') else ''
    digits = (digits + '0000')
    minutes = int(digits[0:2])
    seconds = Decimal(digits[2:4] + '.' + (digits[4:] or '0'))
    result = float(degrees + Decimal(minutes) / 60 + seconds / 3600)
    return -result if negative else result


class Db:
    def __init__(self, path):
        self.c = sqlite3.connect('file:%s?mode=ro' % path, uri=True)

    def rows(self, sql, *args):
        cur = self.c.execute(sql, args)
        names = [d[0] for d in cur.description]
        return [dict(zip(names, r)) for r in cur.fetchall()]


def build(db):
    meta = {r['key']: r['value'] for r in db.rows('SELECT key, value FROM metadata')}
    version = 'EPSG %s (%s)' % (meta.get('EPSG.VERSION', '?'), meta.get('EPSG.DATE', '?'))

    # Units, by code. 9122 is the EPSG's degree "supplier to define representation";
    # it is a degree like 9102 and is named so.
    units = []
    unit_factor = {}
    for r in db.rows("SELECT * FROM unit_of_measure WHERE auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        code = int(r['code'])
        factor = r['conv_factor']
        kind = UNIT_TYPES[r['type']]
        if factor is None:
            factor = PI_EPSG / 180  # sexagesimal and hemisphere notations of degrees
        numerator, denominator = factor, 1.0
        if kind == 1:
            for d in (180.0, 200.0, 10800.0, 648000.0, 3200.0, 20000.0, 2000000.0):
                if PI_EPSG / d == factor:
                    numerator, denominator = PI_EPSG, d
        name = 'degree' if code == 9122 else r['name']
        unit_factor[code] = numerator / denominator
        units.append(dict(name=name, numerator=numerator, denominator=denominator, type=kind, code=code,
                          deprecated=r['deprecated']))
    unit_row = {u['code']: i for i, u in enumerate(units)}

    # Ellipsoids in metres; the inverse flattening computed for two-axis ellipsoids.
    ellipsoids = []
    for r in db.rows("SELECT * FROM ellipsoid WHERE auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        f = unit_factor[int(r['uom_code'])]
        a = r['semi_major_axis'] * f
        if r['inv_flattening'] is not None:
            rf = r['inv_flattening']
        else:
            b = r['semi_minor_axis'] * f
            rf = 0.0 if a == b else a / (a - b)
        ellipsoids.append(dict(name=r['name'], a=a, rf=rf, code=int(r['code']), deprecated=r['deprecated']))
    ellipsoids += [
        dict(name='Mercury_2000_IAU_IAG', a=2439700.0, rf=0.0, code=107900, deprecated=0),
        dict(name='Venus_2000_IAU_IAG', a=6051800.0, rf=0.0, code=107902, deprecated=0),
        dict(name='Moon_2000_IAU_IAG', a=1737400.0, rf=0.0, code=107903, deprecated=0),
        dict(name='Mars_2000_IAU_IAG', a=3396190.0, rf=169.894447223612, code=107905, deprecated=0),
        dict(name='Jupiter_2000_IAU_IAG', a=71492000.0, rf=15.4144027598103, code=107908, deprecated=0),
        dict(name='Mars_2000_(Sphere)', a=3396190.0, rf=0.0, code=107971, deprecated=0),
    ]
    ellipsoid_row = {e['code']: i for i, e in enumerate(ellipsoids)}

    def to_degrees(value, uom):
        uom = int(uom)
        if uom in SEXAGESIMAL_UNITS:
            return sexagesimal_to_degrees(value)
        if uom in (9102, 9122):
            return value
        return value * unit_factor[uom] / (PI_EPSG / 180)

    meridians = []
    for r in db.rows("SELECT * FROM prime_meridian WHERE auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        meridians.append(dict(name=r['name'], longitude=to_degrees(r['longitude'], r['uom_code']),
                              code=int(r['code']), deprecated=r['deprecated']))
    meridians.append(dict(name='Reference_Meridian', longitude=0.0, code=108900, deprecated=0))
    meridian_row = {m['code']: i for i, m in enumerate(meridians)}

    # Datums: the local datum, geodetic and vertical EPSG datums, planetary datums.
    datums = [dict(name='Local Datum', type=2, ellipsoid=-1, meridian=-1, code=0, deprecated=0)]
    for r in db.rows("SELECT * FROM geodetic_datum WHERE auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        if r['ellipsoid_auth_name'] != 'EPSG' or r['prime_meridian_auth_name'] != 'EPSG':
            continue
        datums.append(dict(name=r['name'], type=0, ellipsoid=ellipsoid_row[int(r['ellipsoid_code'])],
                           meridian=meridian_row[int(r['prime_meridian_code'])], code=int(r['code']),
                           deprecated=r['deprecated']))
    for r in db.rows("SELECT * FROM vertical_datum WHERE auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        datums.append(dict(name=r['name'], type=1, ellipsoid=-1, meridian=-1, code=int(r['code']),
                           deprecated=r['deprecated']))
    for name, code, ell in [('D_Mercury_2000', 106900, 107900), ('D_Venus_2000', 106902, 107902),
                            ('D_Moon_2000', 106903, 107903), ('D_Mars_2000', 106905, 107905),
                            ('D_Jupiter_2000', 106908, 107908), ('Mars_2000_(Sphere)', 106971, 107971)]:
        datums.append(dict(name=name, type=0, ellipsoid=ellipsoid_row[ell], meridian=meridian_row[108900],
                           code=code, deprecated=0))
    datums.append(dict(name='MOLA areoid', type=1, ellipsoid=-1, meridian=-1, code=0, deprecated=0))
    datum_row = {}
    for i, d in enumerate(datums):
        if d['code'] and d['code'] not in datum_row:
            datum_row[d['code']] = i

    # Axis systems: the three local ones, then the EPSG coordinate systems. Axes
    # in 9122 count as 9102, the degree row that units read from text identify as.
    axis_systems = [dict(code=0, units=[unit_row[u]] * 3) for u in (9001, 9002, 9003)]
    axes = {}
    for r in db.rows("SELECT * FROM axis WHERE coordinate_system_auth_name='EPSG' "
                     "ORDER BY coordinate_system_code, coordinate_system_order"):
        uom = r['uom_code']
        if uom is None or r['uom_auth_name'] != 'EPSG':
            row = -1
        else:
            uom = int(uom)
            row = unit_row[9102 if uom == 9122 else uom]
        axes.setdefault(int(r['coordinate_system_code']), []).append(row)
    for r in db.rows("SELECT * FROM coordinate_system WHERE auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        code = int(r['code'])
        u = (axes.get(code, []) + [-1, -1, -1])[:3]
        axis_systems.append(dict(code=code, units=u))
    axis_row = {a['code']: i for i, a in enumerate(axis_systems) if a['code']}

    # Conversions of the supported methods, angles in degrees (or grads when
    # every angle is given in grads) and lengths in the unit of the false easting.
    conversions = []
    for r in db.rows("SELECT * FROM conversion_table WHERE auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        method = METHOD_NUMBERS.get(int(r['method_code']))
        if method is None or r['method_auth_name'] != 'EPSG':
            continue
        params = []
        for i in range(1, 8):
            if r['param%d_code' % i] is None:
                continue
            params.append((int(r['param%d_code' % i]), r['param%d_value' % i], int(r['param%d_uom_code' % i])))
        if any(p[0] not in PARAMETER_COLUMNS for p in params):
            continue
        angle_uoms = {p[2] for p in params if PARAMETER_COLUMNS[p[0]] in ANGLE_COLUMNS}
        in_grads = angle_uoms == {9105}
        length_uoms = [p[2] for p in params if PARAMETER_COLUMNS[p[0]] in LENGTH_COLUMNS]
        linear = length_uoms[0] if length_uoms else 9001
        values = [0.0] * 9
        for code, value, uom in params:
            col = PARAMETER_COLUMNS[code]
            if col in ANGLE_COLUMNS:
                values[col] = value if in_grads else to_degrees(value, uom)
            elif col in LENGTH_COLUMNS:
                values[col] = value if uom == linear else value * unit_factor[uom] / unit_factor[linear]
            else:
                values[col] = value  # scale factors are unity values whatever unit the row names
        conversions.append(dict(name=r['name'], method=method, values=values,
                                angular=unit_row[9105 if in_grads else 9102], linear=unit_row[linear],
                                code=int(r['code']), deprecated=r['deprecated']))
    for name, method, lat in [('Stereographic', 14, 90.0), ('Stereographic', 14, -90.0),
                              ('Equidistant_Cylindrical_Ellipsoidal', 2, 0.0)]:
        conversions.append(dict(name=name, method=method, values=[lat, 0, 1, 0, 0, 0, 0, 0, 0],
                                angular=unit_row[9102], linear=unit_row[9001], code=0, deprecated=0))
    conversion_row = {c['code']: i for i, c in enumerate(conversions) if c['code']}
    mars_conversions = len(conversions) - 3

    # Systems: local rows, geographic 2D and 3D, geocentric, projected,
    # vertical, compound, planetary; each group by code.
    crs = []
    for i, name in enumerate(['Local Coordinates (m)', 'Local Coordinates (ft)', 'Local Coordinates (ftUS)']):
        crs.append(dict(name=name, kind=6, datum=0, base=-1, horizontal=-1, vertical=-1, conversion=-1, axis=i,
                        code=0, deprecated=0))
    crs_row = {}

    def add(entry):
        crs_row[entry['code']] = len(crs)
        crs.append(entry)

    geodetic = db.rows("SELECT * FROM geodetic_crs WHERE auth_name='EPSG' AND datum_auth_name='EPSG' "
                       "AND coordinate_system_auth_name='EPSG' ORDER BY CAST(code AS INTEGER)")
    for kinds in ((0, 1), (2,)):
        for r in geodetic:
            kind = {'geographic 2D': 0, 'geographic 3D': 1, 'geocentric': 2}[r['type']]
            code = int(r['code'])
            if kind not in kinds or not is_epsg_code(code):
                continue
            datum = datum_row.get(int(r['datum_code']))
            axis = axis_row.get(int(r['coordinate_system_code']))
            if datum is None or axis is None or axis_systems[axis]['units'][0] < 0:
                continue
            add(dict(name=r['name'], kind=kind, datum=datum, base=-1, horizontal=-1, vertical=-1, conversion=-1,
                     axis=axis, code=code, deprecated=r['deprecated']))
    for r in db.rows("SELECT * FROM projected_crs WHERE auth_name='EPSG' AND conversion_auth_name='EPSG' "
                     "AND geodetic_crs_auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        code = int(r['code'])
        base = crs_row.get(int(r['geodetic_crs_code']))
        conversion = conversion_row.get(int(r['conversion_code']))
        axis = axis_row.get(int(r['coordinate_system_code']))
        if not is_epsg_code(code) or base is None or conversion is None or axis is None:
            continue
        if crs[base]['kind'] not in (0, 1) or axis_systems[axis]['units'][0] < 0:
            continue
        add(dict(name=r['name'], kind=3, datum=crs[base]['datum'], base=base, horizontal=-1, vertical=-1,
                 conversion=conversion, axis=axis, code=code, deprecated=r['deprecated']))
    for r in db.rows("SELECT * FROM vertical_crs WHERE auth_name='EPSG' AND datum_auth_name='EPSG' "
                     "ORDER BY CAST(code AS INTEGER)"):
        code = int(r['code'])
        datum = datum_row.get(int(r['datum_code']))
        axis = axis_row.get(int(r['coordinate_system_code']))
        if not is_epsg_code(code) or datum is None or axis is None or axis_systems[axis]['units'][0] < 0:
            continue
        add(dict(name=r['name'], kind=4, datum=datum, base=-1, horizontal=-1, vertical=-1, conversion=-1,
                 axis=axis, code=code, deprecated=r['deprecated']))
    for r in db.rows("SELECT * FROM compound_crs WHERE auth_name='EPSG' AND horiz_crs_auth_name='EPSG' "
                     "AND vertical_crs_auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        code = int(r['code'])
        h = crs_row.get(int(r['horiz_crs_code']))
        v = crs_row.get(int(r['vertical_crs_code']))
        if not is_epsg_code(code) or h is None or v is None:
            continue
        if crs[h]['kind'] not in (0, 3) or crs[v]['kind'] != 4:
            continue
        add(dict(name=r['name'], kind=5, datum=-1, base=-1, horizontal=h, vertical=v, conversion=-1, axis=-1,
                 code=code, deprecated=r['deprecated']))

    degrees, metres, vertical_m = axis_row[6422], axis_row[4400], axis_row[6499]
    first = len(crs)
    planetary = [
        ('GCS_Mercury_2000', 0, 104900, 106900, -1, -1, -1, -1, degrees),
        ('GCS_Venus_2000', 0, 104902, 106902, -1, -1, -1, -1, degrees),
        ('GCS_Moon_2000', 0, 104903, 106903, -1, -1, -1, -1, degrees),
        ('GCS_Mars_2000', 0, 104905, 106905, -1, -1, -1, -1, degrees),
        ('GCS_Jupiter_2000', 0, 104908, 106908, -1, -1, -1, -1, degrees),
        ('Mars_2000_(Sphere)', 0, 104971, 106971, -1, -1, -1, -1, degrees),
        ('MOLA areoid height', 4, 0, None, -1, -1, -1, -1, vertical_m),
        ('Mars_2000_North_Pole_Stereographic_sphere', 3, 103883, 106971, first + 5, -1, -1, mars_conversions,
         metres),
        ('Mars_2000_South_Pole_Stereographic_sphere', 3, 103884, 106971, first + 5, -1, -1, mars_conversions + 1,
         metres),
        ('Mars_2000_Equidistant_Cylindrical_sphere', 3, 103885, 106971, first + 5, -1, -1, mars_conversions + 2,
         metres),
        ('GCS_Mars_2000 + MOLA areoid height', 5, 0, -1, -1, first + 3, first + 6, -1, -1),
        ('Mars_2000_(Sphere) + MOLA areoid height', 5, 0, -1, -1, first + 5, first + 6, -1, -1),
    ]
    for name, kind, code, datum_code, base, h, v, conversion, axis in planetary:
        if datum_code is None:
            datum = len(datums) - 1  # MOLA areoid
        elif datum_code < 0:
            datum = -1
        else:
            datum = datum_row[datum_code]
        crs.append(dict(name=name, kind=kind, datum=datum, base=base, horizontal=h, vertical=v,
                        conversion=conversion, axis=axis, code=code, deprecated=0))

    # Areas of use and the Helmert transformations to WGS 84, grouped by source datum.
    areas = []
    for r in db.rows("SELECT * FROM extent WHERE auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        bounds = [r['east_lon'], r['west_lon'], r['south_lat'], r['north_lat']]
        if None in bounds:
            bounds = [0.0] * 4  # an area without bounds counts as empty
        areas.append(dict(name=r['name'], east=bounds[0], west=bounds[1], south=bounds[2], north=bounds[3],
                          code=int(r['code'])))
    area_row = {a['code']: i for i, a in enumerate(areas)}
    usage = {}
    for r in db.rows("SELECT object_code, extent_code FROM usage WHERE object_table_name='helmert_transformation' "
                     "AND object_auth_name='EPSG' AND extent_auth_name='EPSG' ORDER BY rowid"):
        usage.setdefault(int(r['object_code']), int(r['extent_code']))
    crs_datum = {}
    for r in db.rows("SELECT code, datum_code FROM geodetic_crs WHERE auth_name='EPSG' AND datum_auth_name='EPSG'"):
        crs_datum[int(r['code'])] = int(r['datum_code'])

    def to_metres(v, uom):
        return 0.0 if v is None else v * unit_factor[int(uom)]

    def to_arcseconds(v, uom):
        return 0.0 if v is None else v * unit_factor[int(uom)] / unit_factor[9104]

    def to_ppm(v, uom):
        return 0.0 if v is None else v * unit_factor[int(uom)] / unit_factor[9202]

    transformations = []
    for r in db.rows("SELECT * FROM helmert_transformation_table WHERE auth_name='EPSG' "
                     "AND source_crs_auth_name='EPSG' AND target_crs_auth_name='EPSG' AND method_auth_name='EPSG' "
                     "ORDER BY CAST(code AS INTEGER)"):
        frame = HELMERT_METHODS.get(int(r['method_code']))
        if frame is None or r['rate_tx'] is not None or r['px'] is not None:
            continue
        source = crs_datum.get(int(r['source_crs_code']))
        target = crs_datum.get(int(r['target_crs_code']))
        if target != WGS84_DATUM or source is None or source == WGS84_DATUM or source not in datum_row:
            continue
        sign = -1.0 if frame else 1.0
        rot = r['rotation_uom_code']
        sc = r['scale_difference_uom_code']
        values = [to_metres(r['tx'], r['translation_uom_code']), to_metres(r['ty'], r['translation_uom_code']),
                  to_metres(r['tz'], r['translation_uom_code']),
                  sign * to_arcseconds(r['rx'], rot) if rot else 0.0,
                  sign * to_arcseconds(r['ry'], rot) if rot else 0.0,
                  sign * to_arcseconds(r['rz'], rot) if rot else 0.0,
                  to_ppm(r['scale_difference'], sc) if sc else 0.0]
        code = int(r['code'])
        transformations.append(dict(name=r['name'], datum=datum_row[source], area=area_row.get(usage.get(code), -1),
                                    values=values, accuracy=r['accuracy'] or 0.0, code=code,
                                    deprecated=r['deprecated']))
    transformations.sort(key=lambda t: (t['datum'], t['code']))

    # Alternative names of datums (0), ellipsoids (1) and systems (2).
    categories = {'geodetic_datum': 0, 'vertical_datum': 0, 'ellipsoid': 1, 'geodetic_crs': 2,
                  'projected_crs': 2, 'vertical_crs': 2, 'compound_crs': 2}
    aliases = []
    seen = set()
    for r in db.rows("SELECT table_name, code, alt_name FROM alias_name WHERE auth_name='EPSG' ORDER BY rowid"):
        cat = categories.get(r['table_name'])
        if cat is None:
            continue
        key = (r['alt_name'], cat, int(r['code']))
        if key not in seen:
            seen.add(key)
            aliases.append(key)
    for key in [('WGS84', 1, 7030), ('Modified Clarke 1880 (South Africa)', 1, 7013)]:
        if key not in seen:
            seen.add(key)
            aliases.append(key)

    return dict(version=version, units=units, ellipsoids=ellipsoids, meridians=meridians, datums=datums,
                axis_systems=axis_systems, conversions=conversions, crs=crs, areas=areas,
                transformations=transformations, aliases=aliases)


def write(t, out):
    w = out.write
    w('// Generated by crs/tools/generate_catalogue.py from PROJ\'s proj.db. Do not edit.\n')
    w('#include "crs/catalogue.h"\n\nnamespace omb::catalogue {\n\n')
    w('const char* const epsgVersion = %s;\n\n' % c_string(t['version']))

    def table(type_name, name, rows, fmt):
        w('const %s %s[] = {\n' % (type_name, name))
        for r in rows:
            w('    {%s},\n' % fmt(r))
        w('};\nconst int32_t %sSize = %d;\n\n' % (name, len(rows)))

    table('CrsRow', 'crsTable', t['crs'], lambda r: '%s, %d, %d, %d, %d, %d, %d, %d, %d, %s' % (
        c_string(r['name']), r['kind'], r['datum'], r['base'], r['horizontal'], r['vertical'], r['conversion'],
        r['axis'], r['code'], c_bool(r['deprecated'])))
    table('AxisSystemRow', 'axisSystemTable', t['axis_systems'],
          lambda r: '%d, {%d, %d, %d}' % (r['code'], *r['units']))
    table('ConversionRow', 'conversionTable', t['conversions'], lambda r: '%s, %d, {%s}, %d, %d, %d, %s' % (
        c_string(r['name']), r['method'], ', '.join(c_double(v) for v in r['values']), r['angular'], r['linear'],
        r['code'], c_bool(r['deprecated'])))
    table('DatumRow', 'datumTable', t['datums'], lambda r: '%s, %d, %d, %d, %d, %s' % (
        c_string(r['name']), r['type'], r['ellipsoid'], r['meridian'], r['code'], c_bool(r['deprecated'])))
    table('EllipsoidRow', 'ellipsoidTable', t['ellipsoids'], lambda r: '%s, %s, %s, %d, %s' % (
        c_string(r['name']), c_double(r['a']), c_double(r['rf']), r['code'], c_bool(r['deprecated'])))
    table('PrimeMeridianRow', 'primeMeridianTable', t['meridians'], lambda r: '%s, %s, %d, %s' % (
        c_string(r['name']), c_double(r['longitude']), r['code'], c_bool(r['deprecated'])))
    table('UnitRow', 'unitTable', t['units'], lambda r: '%s, %s, %s, %d, %d, %s' % (
        c_string(r['name']), c_double(r['numerator']), c_double(r['denominator']), r['type'], r['code'],
        c_bool(r['deprecated'])))
    table('TransformationRow', 'transformationTable', t['transformations'],
          lambda r: '%s, %d, %d, {%s}, %s, %d, %s' % (
              c_string(r['name']), r['datum'], r['area'], ', '.join(c_double(v) for v in r['values']),
              c_double(r['accuracy']), r['code'], c_bool(r['deprecated'])))
    table('AreaRow', 'areaTable', t['areas'], lambda r: '%s, %s, %s, %s, %s, %d' % (
        c_string(r['name']), c_double(r['east']), c_double(r['west']), c_double(r['south']), c_double(r['north']),
        r['code']))
    table('AliasRow', 'aliasTable', t['aliases'], lambda r: '%s, %d, %d' % (c_string(r[0]), r[1], r[2]))
    w('} // namespace omb::catalogue\n')


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: generate_catalogue.py <proj.db> <output.cpp>')
    tables = build(Db(sys.argv[1]))
    tmp = sys.argv[2] + '.tmp'
    with open(tmp, 'w', encoding='ascii') as out:
        write(tables, out)
    import os
    os.replace(tmp, sys.argv[2])


if __name__ == '__main__':
    main()
